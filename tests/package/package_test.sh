#!/usr/bin/env bash
# Builds the Debian package of a build folder with cpack, installs it with
# dpkg -i, and runs the installed CLI: --version, then `info` on a level it
# generates. Usage: package_test.sh BUILD_DIR. Needs root (dpkg -i); skips
# (exit 77) without it. The package is removed again at the end.
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root for dpkg -i; skipped"
  exit 77
fi
work=$(mktemp -d)
cleanup() {
  dpkg -r ruvikinspect >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/ruvikinspect_*.deb)
echo "package: $(basename "$deb")"

# What the package holds.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/ruvikinspect ./usr/bin/ruvikinspect-cli ./usr/bin/trcatalog.xml \
  ./usr/bin/texture1.jpg ./usr/bin/colored.bmp ./usr/share/applications/ruvikinspect.desktop \
  ./usr/share/mime/packages/ruvikinspect.xml ./usr/share/icons/hicolor/64x64/apps/ruvikinspect.png \
  ./usr/share/man/man1/ruvikinspect-cli.1.gz; do
  if ! grep -q " $path\$" <<<"$contents"; then
    echo "package lacks $path"
    exit 1
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
grep -q libqt6 <<<"$depends" || { echo "the package does not depend on Qt"; exit 1; }

dpkg -i "$deb"
version=$(/usr/bin/ruvikinspect-cli --version)
echo "$version"
[[ "$version" == "ruvikinspect-cli "* ]] || { echo "unexpected version: $version"; exit 1; }
window=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/ruvikinspect --version)
echo "$window"
[[ "$window" == "RuvikInspect "* ]] || { echo "unexpected version: $window"; exit 1; }
/usr/bin/ruvikinspect-cli demo "$work/demo.tr2" --code 3
/usr/bin/ruvikinspect-cli info "$work/demo.tr2" | tee "$work/info.txt"
grep -q "generation: 3 (TR2)" "$work/info.txt" || { echo "info did not read the level"; exit 1; }
man -l /usr/share/man/man1/ruvikinspect-cli.1.gz 2>/dev/null | grep -q "ruvikinspect-cli" ||
  zcat /usr/share/man/man1/ruvikinspect-cli.1.gz | grep -q "ruvikinspect-cli"
echo "package test: passed"

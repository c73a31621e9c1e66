#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Idempotent: when everything is there it only runs dpkg-query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libxml2-dev
  libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  libdeflate-dev libxxhash-dev clang-format
  libegl-dev libegl-mesa0 libepoxy-dev
  libtinygltf-dev libstb-dev nodejs
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Test tools from npm, installed globally where their command is missing:
# "command package@version". npm comes from Debian unless a node.js that
# brings its own npm is already installed.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nodejs npm
fi
npm_tools=(
  "ajv ajv-cli@5.0.0"
)
for entry in "${npm_tools[@]}"; do
  read -r tool package <<<"$entry"
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "setup: installing $package from npm"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" npm install -g --no-fund --no-audit "$package"
  fi
done
# The Khronos glTF validator for the export tests, an npm package kept in the
# project's own .npm-tools/ (not committed). Debian's npm only when none is there.
root="$(cd "$(dirname "$0")/.." && pwd)"
validator=2.0.0-dev.3.10
if ! grep -qs "\"version\": \"$validator\"" "$root/.npm-tools/node_modules/gltf-validator/package.json"; then
  if ! command -v npm >/dev/null; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm
  fi
  echo "setup: installing gltf-validator $validator into .npm-tools/"
  mkdir -p "$root/.npm-tools"
  npm install --prefix "$root/.npm-tools" --no-audit --no-fund --no-save "gltf-validator@$validator"
fi

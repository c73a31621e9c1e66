#include "level/safe_write.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "level/zfile.h"

namespace ruvik {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& name, int error) {
  throw FileError(what + " \"" + name + "\": " + std::strerror(error));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes everything to `fd`; false with errno set on failure.
bool WriteAll(int fd, const uint8_t* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t w = ::write(fd, data + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

// Closes `fd`; the first failure (fsync or close) wins. False with errno set.
bool SyncAndClose(int fd) {
  bool ok = ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  errno = error;
  return ok;
}

// Whether `length` bytes fit where the file `fd` now holds `allocated`
// bytes: the space the file system has left for the user, and the user's
// file size limit. False with errno set (ENOSPC, EFBIG).
bool Fits(int fd, uint64_t length, uint64_t allocated) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      length > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  struct statvfs fs {};
  if (length <= allocated || ::fstatvfs(fd, &fs) != 0) return true;
  const uint64_t free = uint64_t(fs.f_bavail) * fs.f_frsize;
  // Some room for the blocks the file system needs to map the data.
  const uint64_t needed = length - allocated + length / 64 + 65536;
  if (needed > free) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

// Overwrites the file itself (its folder takes no new file). The space is
// checked and reserved before the first byte is written, so that a save
// which cannot fit leaves the old file as it was.
void OverwriteInPlace(const std::string& name, const std::string& shown, const uint8_t* data,
                      size_t length) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail("cannot write", shown, errno);
  auto refuse = [&](int error) {
    ::close(fd);
    Fail("cannot write", shown, error);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) refuse(errno);
  if (!Fits(fd, length, uint64_t(st.st_blocks) * 512)) refuse(errno);
  if (length > static_cast<uint64_t>(st.st_size)) {
    // Reserve the blocks beyond the old end without changing the file.
    const int rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int error = errno;
      if (::ftruncate(fd, st.st_size) != 0) {
        // Only gives back the reserved blocks; the content is untouched.
      }
      refuse(error);
    }
  }
  if (!WriteAll(fd, data, length) || ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("cannot write (the file may now be incomplete)", shown, error);
  }
  if (!SyncAndClose(fd)) Fail("cannot write (the file may now be incomplete)", shown, errno);
}

// A temporary name beside `target` that the file system takes: the target's
// own name with a random suffix, shortened where the whole would exceed the
// folder's longest name.
std::string TemporaryName(const std::string& target) {
  const std::string folder = Folder(target);
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  const std::string suffix = ".XXXXXX";
  const size_t room = static_cast<size_t>(nameMax) > suffix.size() + 1
                          ? static_cast<size_t>(nameMax) - suffix.size()
                          : 1;
  return prefix + base.substr(0, std::min(base.size(), room)) + suffix;
}

}  // namespace

std::string FollowLinks(const std::string& fileName) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) Fail("cannot follow the link", fileName, errno);
    if (static_cast<size_t>(n) >= target.size())
      Fail("cannot follow the link", fileName, ENAMETOOLONG);
    const std::string next(target.data(), static_cast<size_t>(n));
    path = next.starts_with('/') ? next : Folder(path) + "/" + next;
  }
  Fail("cannot follow the link", fileName, ELOOP);
}

void ReplaceFile(const std::string& fileName, const uint8_t* data, size_t length) {
  const std::string target = FollowLinks(fileName);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) Fail("cannot write", fileName, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      throw FileError("cannot write \"" + fileName + "\": not a regular file");
    }
    // Refused exactly when a plain write would be (mode, read-only mounts, ...).
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) Fail("cannot write", fileName, errno);
    ::close(probe);
  }

  std::string temp = TemporaryName(target);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      // The folder takes no new file, but the file itself may be written.
      OverwriteInPlace(target, fileName, data, length);
      return;
    }
    Fail("cannot write", fileName, error);
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    // Owner and group where the user may keep them (a normal user may still
    // keep a group he belongs to); the mode is set afterwards, as a change
    // of owner clears the set-id bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      const int kept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      (void)kept;  // otherwise the new file has the user's own group
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data, length);
  int error = errno;
  if (ok) {
    ok = SyncAndClose(fd);
    error = errno;
  } else {
    ::close(fd);
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Fail("cannot write", fileName, error);
  }
}

}  // namespace ruvik

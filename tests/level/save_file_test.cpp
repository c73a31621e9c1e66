// Saves and the file system: permissions, symbolic links, owner and mode,
// a full disk. Where the test runs as root, the cases that depend on
// permissions run in a child process as the unprivileged user "nobody".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "level/safe_write.h"
#include "level/trlevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process (as "nobody" when `unprivileged` and the
// test runs as root); returns the child's exit status, or -1.
int InChild(bool unprivileged, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && getuid() == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(90);
    }
    int rc = 91;
    try {
      rc = body();
    } catch (...) {
      rc = 92;
    }
    _exit(rc);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder every user may write in (for the child running as "nobody").
struct SharedDir : TempDir {
  SharedDir() { ::chmod(path.c_str(), 0777); }
};

Ttrlevel LoadedTr2() {
  Ttrlevel l;
  EXPECT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  return l;
}

TEST(SaveFile, AFileTheUserMayNotWriteIsRefusedWithTheSystemsMessage) {
  SharedDir dir;
  const std::string target = dir.path + "/locked.tr2";
  const Bytes before(100, 7);
  WriteFile(target, before);
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  Ttrlevel l = LoadedTr2();
  const int rc = InChild(true, [&] {
    try {
      l.Save(target);
      return 1;  // written: the mode was gone around
    } catch (const FileError& e) {
      return std::string(e.what()).find(std::strerror(EACCES)) != std::string::npos ? 0 : 2;
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"locked.tr2"});
}

TEST(SaveFile, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  SharedDir dir;
  const std::string folder = dir.path + "/closed";
  std::filesystem::create_directory(folder);
  const std::string target = folder + "/open.tr2";
  WriteFile(target, Bytes(10, 1));
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const bool root = getuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  if (!root) {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  Ttrlevel l = LoadedTr2();
  EXPECT_EQ(InChild(true, [&] { return l.Save(target) == 0 ? 0 : 1; }), 0);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadFile(target), fixture::MakeLevel(kTR2));
}

TEST(SaveFile, SymbolicLinksAreFollowedAndStay) {
  TempDir dir;
  std::filesystem::create_directory(dir.path + "/real");
  const std::string file = dir.path + "/real/level.tr2";
  WriteFile(file, Bytes(10, 1));
  // An absolute link, a relative one, and a link to that link.
  const std::string absolute = dir.path + "/absolute.tr2", relative = dir.path + "/relative.tr2",
                    chain = dir.path + "/chain.tr2";
  std::filesystem::create_symlink(file, absolute);
  std::filesystem::create_symlink("real/level.tr2", relative);
  std::filesystem::create_symlink("relative.tr2", chain);
  Ttrlevel l = LoadedTr2();
  for (const std::string& link : {absolute, relative, chain}) {
    SCOPED_TRACE(link);
    WriteFile(file, Bytes(10, 1));
    ASSERT_EQ(l.Save(link), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(file), fixture::MakeLevel(kTR2));
    EXPECT_EQ(FollowLinks(link), link == absolute ? file : dir.path + "/real/level.tr2");
  }
  // The temporary file was made beside the target, and is gone.
  EXPECT_EQ(TempDir::ListOf(dir.path + "/real"), std::vector<std::string>{"level.tr2"});
  // A link to a file that does not exist yet: the file is created, the link stays.
  const std::string dangling = dir.path + "/dangling.tr2";
  std::filesystem::create_symlink("real/new.tr2", dangling);
  ASSERT_EQ(l.Save(dangling), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(ReadFile(dir.path + "/real/new.tr2"), fixture::MakeLevel(kTR2));
  // A loop of links is an error, not a hang.
  std::filesystem::create_symlink("loop-b", dir.path + "/loop-a");
  std::filesystem::create_symlink("loop-a", dir.path + "/loop-b");
  EXPECT_THROW(l.Save(dir.path + "/loop-a"), FileError);
}

TEST(SaveFile, AReplacedFileKeepsItsModeOwnerAndGroup) {
  TempDir dir;
  const std::string target = dir.path + "/level.tr2";
  WriteFile(target, Bytes(10, 1));
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  const bool root = getuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  }
  Ttrlevel l = LoadedTr2();
  ASSERT_EQ(l.Save(target), 0);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
  } else {
    EXPECT_EQ(st.st_uid, getuid());
  }
  EXPECT_EQ(ReadFile(target), fixture::MakeLevel(kTR2));
}

TEST(SaveFile, AFullDiskLeavesTheTargetAsItWas) {
  // A file size limit makes the write fail part way, as a full disk does.
  TempDir dir;
  const std::string target = dir.path + "/level.tr2";
  const Bytes before(100, 3);
  WriteFile(target, before);
  Ttrlevel l = LoadedTr2();
  const int rc = InChild(false, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    try {
      l.Save(target);
      return 1;
    } catch (const FileError& e) {
      return std::string(e.what()).find(std::strerror(EFBIG)) != std::string::npos ? 0 : 2;
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"level.tr2"});
}

// A folder the user ("nobody" when the test runs as root) may not add a
// file to, holding a file he may write: the save overwrites it in place.
struct ClosedFolder {
  SharedDir dir;
  std::string folder = dir.path + "/closed";
  std::string target = folder + "/open.tr2";
  explicit ClosedFolder(const Bytes& content) {
    std::filesystem::create_directory(folder);
    WriteFile(target, content);
    ::chmod(target.c_str(), 0666);
    if (getuid() == 0) {
      EXPECT_EQ(::chown(folder.c_str(), 0, 0), 0);
      ::chmod(folder.c_str(), 0755);
    } else {
      ::chmod(folder.c_str(), 0555);
    }
  }
  ~ClosedFolder() { ::chmod(folder.c_str(), 0755); }
};

TEST(SaveFile, AnInPlaceSaveThatDoesNotFitLeavesTheFileAsItWas) {
  // The file size limit stands for a full disk: the save is refused with
  // the system's message before the old file is touched.
  const Bytes before(100, 3);
  ClosedFolder closed(before);
  Ttrlevel l = LoadedTr2();
  const int rc = InChild(true, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    try {
      l.Save(closed.target);
      return 1;
    } catch (const FileError& e) {
      return std::string(e.what()).find(std::strerror(EFBIG)) != std::string::npos ? 0 : 2;
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadFile(closed.target), before);
}

TEST(SaveFile, AnInPlaceSaveOnAFullFileSystemLeavesTheFileAsItWas) {
  // A real full file system: a small tmpfs (root only, where mounting is allowed).
  if (getuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  SharedDir dir;
  const std::string mount = dir.path + "/small";
  std::filesystem::create_directory(mount);
  if (std::system(("mount -t tmpfs -o size=1m tmpfs " + mount + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  ::chmod(mount.c_str(), 0777);
  const std::string folder = mount + "/closed", target = folder + "/open.tr2";
  std::filesystem::create_directory(folder);
  const Bytes before(100, 3);
  WriteFile(target, before);
  ::chmod(target.c_str(), 0666);
  ::chmod(folder.c_str(), 0755);
  WriteFile(mount + "/filler", Bytes(900 << 10, 0));  // leaves about 100 KiB
  Ttrlevel l = LoadedTr2();                           // about 200 KiB
  const int rc = InChild(true, [&] {
    try {
      l.Save(target);
      return 1;
    } catch (const FileError& e) {
      return std::string(e.what()).find(std::strerror(ENOSPC)) != std::string::npos ? 0 : 2;
    }
  });
  const Bytes after = ReadFile(target);
  EXPECT_EQ(std::system(("umount " + mount).c_str()), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(after, before);
}

TEST(SaveFile, TargetNamesUpToTheLongestTheFolderTakesAreSaved) {
  TempDir dir;
  Ttrlevel l = LoadedTr2();
  for (const size_t length : {248, 249, 255}) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::to_string(length) + (exists ? " bytes, existing" : " bytes, new"));
      const std::string target =
          dir.path + "/" + std::string(length - 4, exists ? 'a' : 'b') + ".tr2";
      if (exists) WriteFile(target, Bytes(10, 1));
      ASSERT_EQ(l.Save(target), 0);
      EXPECT_EQ(ReadFile(target), fixture::MakeLevel(kTR2));
    }
  }
  EXPECT_EQ(dir.Files().size(), 6u);  // no temporary file left
}

}  // namespace

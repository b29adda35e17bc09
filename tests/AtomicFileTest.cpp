// The atomic file write that snapshots use: the file keeps its mode, a symbolic link is
// followed and stays a link, any name the file system takes can be saved, and the temporaries
// of saves that were killed are swept by the next save of that name, while one that a live
// save holds is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "host/files/AtomicFile.h"
#include "machine/FileIoError.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

void Touch(const fs::path& path, const std::string& bytes = "old") {
  std::ofstream(path, std::ios::binary) << bytes;
}

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("quorb-atomic");
    umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(umask_);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  mode_t umask_ = 022;
};

TEST_F(AtomicFile, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks) {
  const struct {
    const char* name;
    int existingMode;  // -1: no file yet
    mode_t umask;
    mode_t expected;
  } kCases[] = {
      {"private", 0600, 022, 0600}, {"shared", 0664, 077, 0664}, {"readonly", 0444, 022, 0444},
      {"new-022", -1, 022, 0644},   {"new-077", -1, 077, 0600},  {"new-002", -1, 002, 0664},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / c.name;
    if (c.existingMode >= 0) {
      Touch(target);
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    ::umask(c.umask);
    WriteFileAtomically(target.string(), "new bytes");
    ::umask(022);
    EXPECT_EQ(Slurp(target), "new bytes");
    EXPECT_EQ(ModeOf(target), c.expected);
  }
  EXPECT_EQ(Entries(dir_).size(), std::size(kCases)) << "no temporary left";
}

// Writing through a link replaces the file it names, in that file's folder; the link stays.
TEST_F(AtomicFile, ASymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directories(dir_ / "saves");
  fs::create_directories(dir_ / "links");
  Touch(dir_ / "saves" / "game.qsnap");
  ::chmod((dir_ / "saves" / "game.qsnap").c_str(), 0600);
  fs::create_symlink("../saves/game.qsnap", dir_ / "links" / "first");  // relative
  fs::create_symlink(dir_ / "links" / "first", dir_ / "second");        // a chain, absolute
  fs::create_symlink("../saves/later.qsnap", dir_ / "links" / "dangling");

  WriteFileAtomically(Path("second"), "through two links");
  EXPECT_EQ(Slurp(dir_ / "saves" / "game.qsnap"), "through two links");
  EXPECT_EQ(ModeOf(dir_ / "saves" / "game.qsnap"), 0600u);
  WriteFileAtomically(Path("links/dangling"), "made where it points");
  EXPECT_EQ(Slurp(dir_ / "saves" / "later.qsnap"), "made where it points");

  EXPECT_TRUE(fs::is_symlink(dir_ / "second"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "first"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "dangling"));
  EXPECT_EQ(Entries(dir_ / "saves"), (std::vector<std::string>{"game.qsnap", "later.qsnap"}));
  EXPECT_EQ(Entries(dir_ / "links"), (std::vector<std::string>{"dangling", "first"}));

  // A loop of links is no file to replace.
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  try {
    WriteFileAtomically(Path("loop-a"), "x");
    ADD_FAILURE() << "wrote into a loop";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.description(), "Too many levels of symbolic links");
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a"));
}

// The temporary's name is never longer than the longest name the folder takes, so every name
// up to that saves: 240 to 255 bytes were too long once, ".NAME.tmp-..." being longer still.
TEST_F(AtomicFile, EveryNameTheFileSystemTakesCanBeSaved) {
  const long nameMax = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 20);
  for (const long length : {nameMax - 12, nameMax - 11, nameMax - 1, nameMax}) {
    SCOPED_TRACE(length);
    const std::string name(static_cast<std::size_t>(length), 'n');
    WriteFileAtomically(Path(name), "long " + std::to_string(length));
    EXPECT_EQ(Slurp(dir_ / name), "long " + std::to_string(length));
    WriteFileAtomically(Path(name), "again");  // and saved over
    EXPECT_EQ(Slurp(dir_ / name), "again");
  }
  EXPECT_EQ(Entries(dir_).size(), 4u) << "no temporary left";
  // Two long names that share their first bytes still get temporaries of their own, and a
  // name of UTF-8 characters is not cut inside one.
  const std::string a = std::string(300, 'x') + "a", b = std::string(300, 'x') + "b";
  EXPECT_NE(TemporaryPrefix(a, 255), TemporaryPrefix(b, 255));
  EXPECT_LE(TemporaryPrefix(a, 255).size() + 6, 255u);
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const std::string cut = TemporaryPrefix(accents, 255);
  const std::size_t tilde = cut.find('~');
  ASSERT_NE(tilde, std::string::npos);
  EXPECT_EQ((tilde - 1) % 2, 0u) << "cut inside a character";
}

// What killed saves leave behind goes at the next save of the same name; what a save still
// at work holds, or what belongs to another name, stays.
TEST_F(AtomicFile, TheNextSaveSweepsStaleTemporariesButNoneInUse) {
  const std::string prefix = ".game.qsnap.tmp-";
  Touch(dir_ / (prefix + "Ab3dE9"));  // a killed save of this version: no lock on it
  Touch(dir_ / (prefix + "InUse1"));  // one a running save holds locked
  const int held = ::open((dir_ / (prefix + "InUse1")).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Earlier versions named the writer's process: one that has ended, and this one.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  Touch(dir_ / (prefix + std::to_string(ended) + "-0"));
  Touch(dir_ / (prefix + std::to_string(::getpid()) + "-3"));
  // Not temporaries of this name.
  Touch(dir_ / ".other.qsnap.tmp-Ab3dE9");
  Touch(dir_ / (prefix + "notours"));
  fs::create_directory(dir_ / (prefix + "Folder"));

  WriteFileAtomically(Path("game.qsnap"), "saved");
  EXPECT_EQ(Entries(dir_),
            (std::vector<std::string>{".game.qsnap.tmp-" + std::to_string(::getpid()) + "-3",
                                      ".game.qsnap.tmp-Folder", ".game.qsnap.tmp-InUse1",
                                      ".game.qsnap.tmp-notours", ".other.qsnap.tmp-Ab3dE9",
                                      "game.qsnap"}));
  ::close(held);  // its save has ended: now it is stale too
  WriteFileAtomically(Path("game.qsnap"), "saved again");
  EXPECT_FALSE(fs::exists(dir_ / (prefix + "InUse1")));
}

// A child saving over and over is killed at some moment of a save, again and again: the file
// is always one whole version or the other, and the next save leaves no temporary at all.
// One child is also killed for sure in the middle of writing its temporary (a file-size limit
// with SIGXFSZ at its default action).
TEST_F(AtomicFile, KilledSavesLeaveTheFileWholeAndTheNextSaveNoTemporary) {
  const std::string target = Path("game.qsnap");
  const std::string versionA(200000, 'A'), versionB(200000, 'B');
  WriteFileAtomically(target, versionA);
  auto temporaries = [this] {
    int count = 0;
    for (const std::string& name : Entries(dir_)) count += name.rfind(".game.qsnap.tmp-", 0) == 0;
    return count;
  };

  const pid_t limited = ::fork();
  if (limited == 0) {
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    WriteFileAtomically(target, versionB);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(limited, &status, 0), limited);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(temporaries(), 1);
  EXPECT_EQ(Slurp(target), versionA);

  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    const pid_t saver = ::fork();
    if (saver == 0) {
      for (int n = 0;; ++n) WriteFileAtomically(target, n % 2 == 0 ? versionB : versionA);
    }
    ::usleep(1000 + random() % 20000);
    ::kill(saver, SIGKILL);
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    const std::string now = Slurp(target);
    EXPECT_TRUE(now == versionA || now == versionB) << "round " << round << ": " << now.size();
  }
  WriteFileAtomically(target, versionB);
  EXPECT_EQ(temporaries(), 0);
  EXPECT_EQ(Slurp(target), versionB);
}

}  // namespace

// Loading the firmware and program images from real files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TestFiles.h"
#include "TestMachine.h"
#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "machine/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

class ImageFiles : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    dir_ = FreshTestFolder("quorb-images");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TestMachine::TearDown();
  }

  // A file of n bytes whose byte i is (i * 7 + 3) mod 256.
  std::string Write(const std::string& name, std::size_t n) {
    const fs::path path = dir_ / name;
    std::vector<char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(Pattern(i));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
    return path.string();
  }
  static int Pattern(std::size_t i) { return static_cast<int>((i * 7 + 3) & 0xFF); }

  fs::path dir_;
};

TEST_F(ImageFiles, MissingFileDirectoryAndEmptyNameAreReportedAndLoadingGoesOn) {
  const std::string program = Write("code.bin", 4);
  const std::string missing = (dir_ / "nothing.bin").string();
  LoadImages(missing, program);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Couldn't find/read file " + missing);
  EXPECT_EQ(memory[0xC000], Pattern(0));  // the program image still loaded
  EXPECT_EQ(memory[0x0000], 0);
  EXPECT_EQ(memory[0x1C00], 0xFF);  // idle latches

  messages().clear();
  LoadImages(dir_.string(), "");
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], "Couldn't find/read file " + dir_.string());
  EXPECT_EQ(messages()[1], "Couldn't find/read file ");
}

TEST_F(ImageFiles, EmptyFileLoadsNothingAndSaysNothing) {
  memory[0xC000] = 0x99;
  LoadImageFile(Write("empty.bin", 0), kProgramBase);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(memory[0xC000], 0x99);
}

TEST_F(ImageFiles, ProgramBytesPastTheTopOfMemoryAreDropped) {
  LoadImages("", Write("code.bin", 20000));
  for (int address = 0xC000; address <= 0xFFFF; ++address) {
    ASSERT_EQ(memory[address], Pattern(address - 0xC000)) << address;
  }
  EXPECT_EQ(memory[0x0000], 0);  // nothing wraps round
}

TEST_F(ImageFiles, LongFirmwareFillsMemoryAndTheProgramOverwritesItsTop) {
  LoadImages(Write("rom.bin", 70000), Write("code.bin", 16));
  EXPECT_EQ(memory[0x0000], Pattern(0));
  EXPECT_EQ(memory[0x1C00], Pattern(0x1C00));  // the image replaces the latch preset
  EXPECT_EQ(memory[0xBFFF], Pattern(0xBFFF));
  EXPECT_EQ(memory[0xC000], Pattern(0));
  EXPECT_EQ(memory[0xC010], Pattern(0xC010));  // firmware byte after the short program
  EXPECT_EQ(memory[0xFFFF], Pattern(0xFFFF));
}

TEST_F(ImageFiles, LoadingTouchesNeitherTheMapsNorTheCells) {
  LoadImages(Write("rom.bin", 0x2000), "");
  for (int a = 0; a < 0x10000; ++a) ASSERT_EQ(readMap[a] | writeMap[a], 0) << a;
  for (int n = 0; n < kVideoCellCount; ++n) ASSERT_EQ(videoCells[n], 0) << n;
  EXPECT_EQ(memory[0x0C00], Pattern(0x0C00));
  EXPECT_EQ(PeekByte(0x0C00), 0);  // the cells show through, not the image
}

TEST_F(ImageFiles, ByteAfterAnImageKeepsItsValue) {
  LoadImages(Write("rom.bin", 0x1C00), "");
  EXPECT_EQ(memory[0x1BFF], Pattern(0x1BFF));
  EXPECT_EQ(memory[0x1C00], 0xFF);
  EXPECT_EQ(memory[0x1C1F], 0xFF);
  EXPECT_EQ(memory[0x1C20], 0x00);
}

TEST_F(ImageFiles, BackslashesInANameAreSeparators) {
  Write("rom.bin", 8);
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  LoadImageFile(".\\rom.bin", kFirmwareBase);
  fs::current_path(before);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(memory[0x0007], Pattern(7));
}

// Names are bytes: one that is not UTF-8 loads like any other, and the missing-image message
// names it unchanged (the hosts show it escaped, below).
TEST_F(ImageFiles, ANameThatIsNotUtf8LoadsAndIsNamedUnchanged) {
  const std::string name = Write("\xFF\xFE.bin", 4);
  EXPECT_TRUE(LoadImageFile(name, kFirmwareBase));
  EXPECT_EQ(memory[0x0003], Pattern(3));
  EXPECT_FALSE(LoadImageFile((dir_ / "\xFFmissing").string(), kFirmwareBase));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], kMissingImageMessage + (dir_ / "\xFFmissing").string());
}

// Messages show a name's bytes as they are, except those that would not show as themselves,
// which are written \xHH so that the message stays readable and on one line.
TEST(ShownName, EscapesControlsAndBytesThatAreNoUtf8) {
  const struct {
    std::string name;
    std::string shown;
  } kCases[] = {
      {".\\rom.bin", ".\\rom.bin"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80.bin", "caf\xC3\xA9 \xF0\x9F\x98\x80.bin"},
      {"\xFF.bin", "\\xFF.bin"},
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"tab\tdel\x7F", "tab\\x09del\\x7F"},
      {"cut \xC3", "cut \\xC3"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
      {"lone \x80 continuation", "lone \\x80 continuation"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

TEST_F(ImageFiles, SparseGigabyteFileLoadsOnlyItsFirst64KiB) {
  const fs::path path = dir_ / "huge.bin";
  Write("huge.bin", 1);
  fs::resize_file(path, 1ull << 30);
  LoadImageFile(path.string(), kFirmwareBase);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(memory[0], Pattern(0));
  EXPECT_EQ(memory[1], 0);
}

// /proc/self/mem exists as a file, but its first page is not mapped, so reading from its start
// fails even for root.
TEST_F(ImageFiles, ReadFailureOnAnExistingFileThrowsAndStopsLoading) {
  try {
    LoadImages("/proc/self/mem", Write("code.bin", 4));
    FAIL() << "no FileIoError";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.fileName(), "/proc/self/mem");
    EXPECT_FALSE(error.description().empty());
  }
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(memory[0xC000], 0);  // the program image was not loaded
}

}  // namespace

// The access-map dump: its line format and the failures of the file it is written to.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestMachine.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"

namespace {

namespace fs = std::filesystem;

using AccessMap = TestMachine;

// The argument is the line's number, its first address divided by 16, so 0xC00 gives C000 and 4095
// the last line. The 24 characters are the address, a colon, a space, 16 marks and CR LF.
TEST_F(AccessMap, LinesMarkReadWrittenAndBoth) {
  for (int a = 0xC000; a <= 0xC002; ++a) readMap[a] = writeMap[a] = 1;
  readMap[0xC003] = 1;
  writeMap[0xC00F] = 1;
  EXPECT_EQ(AccessMapLine(0xC00), "C000: BBBR...........W\r\n");
  EXPECT_EQ(AccessMapLine(0), "0000: ................\r\n");
  EXPECT_EQ(AccessMapLine(4095), "FFF0: ................\r\n");
}

TEST_F(AccessMap, FileHoldsEveryLineInAddressOrder) {
  readMap[0xFFFF] = 1;
  const fs::path path = fs::temp_directory_path() / ("quorb-dbg-" + std::to_string(::getpid()));
  SaveAccessMap(path.string());
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(path);
  const std::string dump = text.str();
  // 65536 addresses make 4096 lines of 16, and 4096 times 24 characters is 98304.
  ASSERT_EQ(dump.size(), 98304u);
  EXPECT_EQ(dump.substr(0, 24), "0000: ................\r\n");
  EXPECT_EQ(dump.substr(24, 6), "0010: ");
  EXPECT_EQ(dump.substr(98304 - 24), "FFF0: ...............R\r\n");
}

TEST_F(AccessMap, UnwritableFilesThrowWithTheSystemsDescription) {
  // The first name fails when it is opened. The second opens but takes no data, so that failure
  // shows only if writing or closing is checked too.
  for (const std::string name : {"/nonexistent-folder/dbg.txt", "/dev/full"}) {
    try {
      SaveAccessMap(name);
      ADD_FAILURE() << name << ": no FileIoError";
    } catch (const FileIoError& error) {
      EXPECT_EQ(error.fileName(), name);
      EXPECT_FALSE(error.description().empty());
    }
  }
}

}  // namespace

// Image loading and the access-map dump on files that are not regular files: FIFOs with and
// without a partner, devices, a socket. None of them may make the program wait. The target
// has a time limit, so a regression to a blocking open or read fails instead of hanging.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "TestMachine.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned char kUntouched = 0xAA;

// What loading a file at 0x0000 did.
enum class Outcome {
  kEmpty,    // found, no byte copied, no message
  kFull,     // found, all 65,536 bytes copied
  kIoError,  // FileIoError with the given description
};

struct ImageCase {
  const char* name;
  // Makes the file (in folder) and returns the name to load; may keep an fd open in *partner.
  std::string (*make)(const fs::path& folder, int* partner);
  Outcome outcome;
  const char* description;  // for kIoError
};

void PrintTo(const ImageCase& c, std::ostream* out) {
  *out << c.name;
}

std::string Fifo(const fs::path& folder) {
  const fs::path path = folder / "rom.bin";
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path.string();
}

const ImageCase kImageCases[] = {
    {"FifoWithNoWriterIsAnEmptyImage", [](const fs::path& folder, int*) { return Fifo(folder); },
     Outcome::kEmpty, ""},
    {"FifoWhoseWriterSendsNothingIsAFailure",
     [](const fs::path& folder, int* partner) {
       const std::string name = Fifo(folder);
       *partner = ::open(name.c_str(), O_RDWR);  // a writer that stays silent
       return name;
     },
     Outcome::kIoError, "Resource temporarily unavailable"},
    // Bytes that arrived are not taken for the whole image while the writer may send more.
    {"FifoWhoseWriterStopsHalfwayIsAFailure",
     [](const fs::path& folder, int* partner) {
       const std::string name = Fifo(folder);
       *partner = ::open(name.c_str(), O_RDWR);
       EXPECT_EQ(::write(*partner, "\x3E\x12", 2), 2);
       return name;
     },
     Outcome::kIoError, "Resource temporarily unavailable"},
    {"SocketCannotBeOpened",
     [](const fs::path& folder, int* partner) {
       const fs::path path = folder / "rom.sock";
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
       *partner = ::socket(AF_UNIX, SOCK_STREAM, 0);
       EXPECT_EQ(::bind(*partner, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
       EXPECT_EQ(::listen(*partner, 1), 0);
       return path.string();
     },
     Outcome::kIoError, "No such device or address"},
    {"DevNullIsAnEmptyImage", [](const fs::path&, int*) { return std::string("/dev/null"); },
     Outcome::kEmpty, ""},
    {"DevZeroFillsAll64KiB", [](const fs::path&, int*) { return std::string("/dev/zero"); },
     Outcome::kFull, ""},
    {"DevUrandomFillsAll64KiB", [](const fs::path&, int*) { return std::string("/dev/urandom"); },
     Outcome::kFull, ""},
};

class NonRegularImageFile : public TestMachine, public ::testing::WithParamInterface<ImageCase> {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    folder_ = fs::temp_directory_path() / ("quorb-nonregular-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (partner_ >= 0) ::close(partner_);
    fs::remove_all(folder_);
    TestMachine::TearDown();
  }
  fs::path folder_;
  int partner_ = -1;
};

TEST_P(NonRegularImageFile, LoadsWithoutWaiting) {
  const ImageCase& c = GetParam();
  const std::string name = c.make(folder_, &partner_);
  std::memset(memory, kUntouched, sizeof memory);
  try {
    EXPECT_TRUE(LoadImageFile(name, kFirmwareBase));
    EXPECT_NE(c.outcome, Outcome::kIoError) << "no FileIoError";
  } catch (const FileIoError& error) {
    EXPECT_EQ(c.outcome, Outcome::kIoError) << error.what();
    EXPECT_EQ(error.fileName(), name);
    EXPECT_EQ(error.description(), c.description);
  }
  EXPECT_TRUE(messages().empty());
  int copied = 0;
  for (int address = 0; address < 0x10000; ++address) copied += memory[address] != kUntouched;
  if (c.outcome == Outcome::kFull) {
    // Random bytes equal the old value one time in 256.
    EXPECT_GT(copied, 0xF000);
    if (name == "/dev/zero") {
      EXPECT_EQ(copied, 0x10000);
    }
  } else {
    EXPECT_EQ(copied, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularImageFile, ::testing::ValuesIn(kImageCases),
                         NameOfCase());

// A failing firmware file stops loading as any other read failure does.
TEST_F(NonRegularImageFile, SilentFifoAsFirmwareLeavesTheProgramUnloaded) {
  const std::string fifo = Fifo(folder_);
  partner_ = ::open(fifo.c_str(), O_RDWR);
  memory[0xC000] = kUntouched;
  EXPECT_THROW(LoadImages(fifo, "/dev/urandom"), FileIoError);
  EXPECT_EQ(memory[kFireLatch], kLatchIdle);  // cleared and preset, then stopped
  for (int address = 0xC000; address < 0x10000; ++address) ASSERT_EQ(memory[address], 0) << address;
}

using NonRegularDumpFile = NonRegularImageFile;

TEST_F(NonRegularDumpFile, FifoWithNoReaderFailsAtOnce) {
  const std::string fifo = Fifo(folder_);
  try {
    SaveAccessMap(fifo);
    FAIL() << "no FileIoError";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.fileName(), fifo);
    EXPECT_EQ(error.description(), "No such device or address");
  }
}

TEST_F(NonRegularDumpFile, FifoWithAReaderGetsTheWholeMap) {
  const std::string fifo = Fifo(folder_);
  partner_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(partner_, 0);
  // The map is larger than a pipe holds, so the reader must drain it while it is written.
  // Until the writer is there a read finds nothing; the reader gives up after a few seconds.
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (int idle = 0; received.size() < kAccessMapFileBytes && idle < 5000;) {
      const ssize_t n = ::read(partner_, chunk, sizeof chunk);
      if (n > 0) {
        received.append(chunk, static_cast<std::size_t>(n));
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  readMap[0xFFFF] = 1;
  EXPECT_NO_THROW(SaveAccessMap(fifo));
  reader.join();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kAccessMapFileBytes));
  EXPECT_EQ(received.substr(received.size() - 24), "FFF0: ...............R\r\n");
}

// A reader that is there but never reads: once the pipe is full nothing moves, and after the
// bound (shortened here from its 10 s) the dump gives up instead of waiting for ever.
TEST_F(NonRegularDumpFile, FifoWhoseReaderNeverReadsStallsAfterTheBound) {
  const std::string fifo = Fifo(folder_);
  partner_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(partner_, 0);
  const int bound = outputStallMilliseconds;
  outputStallMilliseconds = 100;
  try {
    SaveAccessMap(fifo);
    ADD_FAILURE() << "the whole map went into a pipe nobody reads";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.fileName(), fifo);
    EXPECT_EQ(error.description(), "output stalled");
  }
  outputStallMilliseconds = bound;
}

}  // namespace

// Fuzz target: arbitrary bytes as the two image files, loaded as the window loads them, run
// for a few ticks, and dumped as the access map. The input's first byte also picks what kind
// of file each name is, so the error paths are fuzzed along with the copying:
//
//   bits 0-2 firmware, bits 3-5 program: 0 a regular file holding the bytes (in memory),
//     1 a missing name, 2 a folder, 3 a FIFO with no writer (an empty image), 4 a FIFO whose
//     writer sends nothing (a read failure), 5 /proc/self/mem (a read failure at its start),
//     6 a listening socket (an open failure), 7 /dev/zero (64 KiB of zeros)
//   bits 6-7 dump: 0 a regular file, 1 /dev/full (a write failure), 2 a name in a missing
//     folder (a create failure), 3 a FIFO with no reader (an open failure)
//
// Bytes 1-2 say where the rest splits into firmware and program. Whatever the kinds, a missing
// file must be reported and loading go on, a failing file must throw and stop loading, nothing
// may wait, the dump must be 98,304 bytes of well-formed lines or throw, and loading must never
// reach past memory.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "core/modZ80.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/HostMessages.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

// The FIFOs, the socket and the folder, made once in a folder of their own and removed at exit.
struct NonRegularFiles {
  NonRegularFiles() {
    char pattern[] = "/tmp/quorb-image-fuzz-XXXXXX";
    Check(::mkdtemp(pattern) != nullptr);
    folder = pattern;
    Check(::mkfifo((folder + "/empty.fifo").c_str(), 0600) == 0);
    Check(::mkfifo((folder + "/silent.fifo").c_str(), 0600) == 0);
    Check(::mkfifo((folder + "/dump.fifo").c_str(), 0600) == 0);
    silentWriter = ::open((folder + "/silent.fifo").c_str(), O_RDWR | O_CLOEXEC);
    Check(silentWriter >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder + "/image.sock";
    Check(socketPath.size() < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listener >= 0);
    Check(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    Check(::listen(listener, 1) == 0);
  }
  ~NonRegularFiles() {
    ::close(silentWriter);
    ::close(listener);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  int silentWriter = -1;
  int listener = -1;
};

enum ImageKind { kRegular, kMissing, kFolder, kEmptyFifo, kSilentFifo, kProcMem, kSocket, kZero };

bool Fails(int kind) {
  return kind == kSilentFifo || kind == kProcMem || kind == kSocket;
}
bool IsMissing(int kind) {
  return kind == kMissing || kind == kFolder;
}

std::string ImageName(int kind, const MemoryFile& file, const NonRegularFiles& files) {
  switch (kind) {
    case kRegular: return file.Path();
    case kMissing: return files.folder + "/no-such-image.bin";
    case kFolder: return files.folder;
    case kEmptyFifo: return files.folder + "/empty.fifo";
    case kSilentFifo: return files.folder + "/silent.fifo";
    case kProcMem: return "/proc/self/mem";
    case kSocket: return files.folder + "/image.sock";
    default: return "/dev/zero";
  }
}

int messageCount = 0;

void CountMessage(const std::string& text) {
  Check(text.rfind(kMissingImageMessage, 0) == 0 || text.rfind("Unknown ", 0) == 0);
  ++messageCount;
}

// What the firmware image must have left at address i (below 0xC000, which the program
// image may cover).
int FirmwareByte(int kind, std::size_t i, const std::uint8_t* bytes, std::size_t size) {
  if (kind == kRegular && i < size) return bytes[i];
  if (kind == kZero) return 0;
  return i >= kLatchBlockStart && i < kLatchBlockStart + kLatchBlockSize ? kLatchIdle : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile firmware("rom.bin");
  static MemoryFile program("code.bin");
  static MemoryFile dump("dbg.txt");
  static NonRegularFiles files;
  messageHook = CountMessage;
  if (size < 3) return 0;

  const int firmwareKind = data[0] & 7;
  const int programKind = (data[0] >> 3) & 7;
  const int dumpKind = data[0] >> 6;
  const std::uint8_t* bytes = data + 3;
  const std::size_t count = size - 3;
  const std::size_t split = count == 0 ? 0 : ((data[1] | (data[2] << 8)) % (count + 1));
  firmware.Fill(bytes, split);
  program.Fill(bytes + split, count - split);

  messageCount = 0;
  bool failed = false;
  try {
    LoadImages(ImageName(firmwareKind, firmware, files), ImageName(programKind, program, files));
  } catch (const FileIoError& error) {
    Check(!error.description().empty());
    failed = true;
  }
  const bool firmwareFails = Fails(firmwareKind);
  Check(failed == (firmwareFails || Fails(programKind)));
  Check(messageCount == IsMissing(firmwareKind) + (!firmwareFails && IsMissing(programKind)));
  if (!firmwareFails) {
    for (std::size_t i = 0; i < 0x1C40; ++i) {
      Check(memory[i] == FirmwareByte(firmwareKind, i, bytes, split));
    }
  }
  if (firmwareFails) {
    for (int i = kProgramBase; i < 0x10000; ++i) Check(memory[i] == 0);
  } else if (programKind == kRegular && count > split) {
    Check(memory[kProgramBase] == bytes[split]);
  }

  ResetCpu();
  for (int tick = 0; tick < 3; ++tick) Execute(1000);

  const std::string dumpNames[] = {dump.Path(), "/dev/full", files.folder + "/none/dbg.txt",
                                   files.folder + "/dump.fifo"};
  bool dumpFailed = false;
  try {
    SaveAccessMap(dumpNames[dumpKind]);
  } catch (const FileIoError& error) {
    Check(error.fileName() == dumpNames[dumpKind] && !error.description().empty());
    dumpFailed = true;
  }
  Check(dumpFailed == (dumpKind != 0));
  if (dumpKind == 0) {
    Check(::lseek(dump.fd, 0, SEEK_END) == kAccessMapFileBytes);
    char line[kAccessMapLineLength];
    Check(::pread(dump.fd, line, sizeof line, 0) == kAccessMapLineLength);
    Check(std::memcmp(line, "0000: ", 6) == 0 && line[22] == '\r' && line[23] == '\n');
    // Any line of the file is the line the dump's formatter gives for it.
    const int index = (data[1] << 4 | data[2]) % kAccessMapLineCount;
    Check(::pread(dump.fd, line, sizeof line, index * kAccessMapLineLength) ==
          kAccessMapLineLength);
    Check(std::memcmp(line, AccessMapLine(index).data(), kAccessMapLineLength) == 0);
  }
  return 0;
}

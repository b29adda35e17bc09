/*
 * Starts a program with fork and exec and lets a test poll it through its output files, waitpid
 * and /proc. The constructor creates the child; the waiting methods then look again every few
 * milliseconds until a deadline. pid_ is above zero while the child is still to be reaped. Wait
 * sets it to -1 after reaping, so the destructor cannot kill a process that was later given the
 * same number, and the usage figures must be read before that.
 */
#include "BackgroundRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestFiles.h"

namespace fs = std::filesystem;

BackgroundRun::BackgroundRun(const fs::path& folder, const std::vector<std::string>& command)
    : folder_(folder) {
  // Built before the fork because allocating memory is not allowed in the child. The pointers
  // borrow the strings of command, and execv needs the null at the end.
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string out = (folder / "out.txt").string();
  const std::string err = (folder / "err.txt").string();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output the child
    // copied from the test.
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string BackgroundRun::WaitForErrorLine(const std::string& prefix, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    std::istringstream lines(Err());
    std::string line;
    while (std::getline(lines, line)) {
      // A last line without its newline sets eof: the program may still be writing it, so it is
      // left for the next look.
      if (line.rfind(prefix, 0) == 0 && !lines.eof()) return line.substr(prefix.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

int BackgroundRun::Wait(int milliseconds) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double BackgroundRun::CpuSeconds() const {
  // Fields 14 and 15 of /proc/PID/stat, after the parenthesised name: user and system time.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name may itself hold spaces or parentheses, so the last ')' ends it. Field 3 starts two
  // characters later.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long user = 0;
  long long system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoll(field);
    if (number == 15) system = std::stoll(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long BackgroundRun::PeakKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string BackgroundRun::Out() const {
  return Slurp(folder_ / "out.txt");
}

std::string BackgroundRun::Err() const {
  return Slurp(folder_ / "err.txt");
}

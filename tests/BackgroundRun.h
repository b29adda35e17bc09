// A built program started in the background for a test that talks to it while it runs (over a
// socket, say). Standard input is /dev/null, standard output goes to folder/out.txt and standard
// error to folder/err.txt. Every wait is bounded; a program still running when the object goes
// is killed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class BackgroundRun {
 public:
  BackgroundRun(const std::filesystem::path& folder, const std::vector<std::string>& command);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // The rest of the first line of standard error that starts with prefix, once there is one;
  // "" when none came within the time.
  std::string WaitForErrorLine(const std::string& prefix, int milliseconds = 10000);
  // The exit status once the program has ended; -1 (and the program killed) when it did not
  // end within the time or ended on a signal.
  int Wait(int milliseconds = 10000);
  // Processor time (user and system) the program has used so far, in seconds.
  double CpuSeconds() const;
  // The most memory the program has held at once so far, in KiB (its peak resident set).
  long PeakKiB() const;

  std::string Out() const;
  std::string Err() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

// Running a built program (quorb-run) as a child process from a test and reading back what it
// did. Every run is bounded in time, so a hang fails its test instead of blocking the suite;
// give it a folder of the test's own (FreshTestFolder) so that tests run in parallel never
// share its output files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"  // Slurp and Lines, for reading what a run left

// timeout(1)'s exit status for a child it had to stop.
inline constexpr int kTimedOut = 124;

struct RunResult {
  int status;       // the exit status; kTimedOut when stopped on the bound, -1 when killed
  std::string out;  // standard output (empty when it went elsewhere)
  std::string err;  // standard error
};

// Runs command (the program, then its arguments, passed as they are) in folder with standard
// input from /dev/null, standard output to folder/out.txt, or to stdoutTo where that is not
// empty (a name relative to folder, such as a FIFO or /dev/full), and standard error to
// folder/err.txt. After `seconds` the child is sent SIGTERM, two seconds later SIGKILL.
RunResult RunBounded(const std::filesystem::path& folder, const std::vector<std::string>& command,
                     int seconds, const std::string& stdoutTo = "");

// The word quoted for sh, so that the shell passes it on unchanged.
std::string ShellQuote(const std::string& word);

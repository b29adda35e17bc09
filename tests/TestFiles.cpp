/*
 * Gives each disk test an empty folder of its own and reads files back as exact bytes or as lines.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

fs::path FreshTestFolder(const std::string& prefix) {
  // There is a current test only while one runs, so call this from a test or its SetUp.
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : test) c = c == '/' ? '_' : c;  // parameterised tests are named Test/Case
  const fs::path folder =
      fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + test);
  // A folder left by an earlier process with the same number would otherwise bring old files in.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

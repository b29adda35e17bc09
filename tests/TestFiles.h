// Files for tests that work on disk: a folder of the test's own, so tests run in parallel never
// share a file, and reading back what was written there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// An empty folder under the temporary directory named after prefix, this process and the
// running test; the caller removes it.
std::filesystem::path FreshTestFolder(const std::string& prefix);

// The whole file as bytes; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);

// The text split at '\n', without the line ends; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

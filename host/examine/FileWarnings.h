// The warnings of one file a tool reads line by line: "FILE:LINE: what is wrong", at most
// ten, the further ones counted in one more line ("FILE: 4 more lines could not be used")
// when Finish is called. Symbol files and line tables warn the same way.
#pragma once

#include <string>
#include <vector>

class FileWarnings {
 public:
  FileWarnings(std::string fileName, std::vector<std::string>& out)
      : fileName_(std::move(fileName)), out_(out) {}
  void At(int line, const std::string& what) {
    if (++count_ <= kMax) out_.push_back(fileName_ + ":" + std::to_string(line) + ": " + what);
  }
  void Finish() {
    if (count_ > kMax) {
      out_.push_back(fileName_ + ": " + std::to_string(count_ - kMax) +
                     " more lines could not be used");
    }
    count_ = 0;
  }

 private:
  static constexpr int kMax = 10;
  std::string fileName_;
  std::vector<std::string>& out_;
  int count_ = 0;
};

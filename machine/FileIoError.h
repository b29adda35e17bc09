// An input/output failure on a file that exists (an image that cannot be read, an access-map
// file that cannot be written). It is not handled where it happens: it ends the handler that
// met it, after the file has been closed, and the host reports it.
#pragma once

#include <stdexcept>
#include <string>

class FileIoError : public std::runtime_error {
 public:
  FileIoError(std::string fileName, std::string description)
      : std::runtime_error(fileName + ": " + description),
        fileName_(std::move(fileName)),
        description_(std::move(description)) {}

  const std::string& fileName() const { return fileName_; }
  // The system's own description of the failure (strerror).
  const std::string& description() const { return description_; }

 private:
  std::string fileName_;
  std::string description_;
};

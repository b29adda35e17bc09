#include "machine/HostPath.h"

#include <algorithm>
#include <filesystem>

std::string HostPath(const std::string& name) {
  std::string path = name;
  if (std::filesystem::path::preferred_separator == '/') {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  return path;
}

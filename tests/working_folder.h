#pragma once
// The program's working folder for one test, put back afterwards; /proc/self/cwd leads there.
#include <filesystem>
#include <string>

namespace velmora::test_files {

struct WorkingFolder {
  std::filesystem::path before = std::filesystem::current_path();
  explicit WorkingFolder(const std::string& folder) { std::filesystem::current_path(folder); }
  ~WorkingFolder() { std::filesystem::current_path(before); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
};

}  // namespace velmora::test_files

#pragma once
// Temporary folders, small file helpers and calls through the command table for the report tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "folder_snapshot.h"
#include "host/dispatcher.h"
#include "platform/temp_dir.h"

namespace velmora::report::testing {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  explicit TempFolder(const std::string& parent = user_temp_dir()) {
    std::string pattern = parent + "/velmora-report-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + parent);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  fs::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

using test_files::snapshot;

class NoEvents : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

// One call through a table of the report commands that never enter `denied`, as the bridge makes it.
inline Answer call_report_command(const DeniedPlaces& denied, const std::string& command, const Json& args) {
  CommandTable table;
  register_report_commands(table, denied);
  Answer answer{false, "no answer"};
  CommandRequest request;
  request.name = command;
  request.args.value = args;
  request.events = std::make_shared<NoEvents>();
  request.respond = [&](Answer a) { answer = std::move(a); };
  EXPECT_TRUE(table.dispatch(std::move(request)));
  return answer;
}

}  // namespace velmora::report::testing

#pragma once
// Answers for the dialog service when the end-to-end tests drive the program: a JSON file
// {"open": [...], "save": [...], "message": [...], "confirm": [...]}. Each dialog takes the
// first answer of its kind and writes the file back without it, so a test can rewrite the
// file between steps.
#include <optional>
#include <string>
#include <string_view>

#include "host/json.h"

namespace velmora::shell {

class DialogAnswers {
 public:
  explicit DialogAnswers(std::string path) : path_(std::move(path)) {}

  // The next answer of that kind; nothing when the file, the kind or its list holds none.
  std::optional<Json> take(std::string_view kind) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace velmora::shell

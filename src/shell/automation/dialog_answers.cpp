/*
 * Takes one answer from the dialog answers file. It reads the whole file, removes the first entry
 * of the asked kind, and writes the rest back through a temporary file and a rename.
 */
#include "shell/automation/dialog_answers.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/json_text.h"

namespace velmora::shell {

std::optional<Json> DialogAnswers::take(std::string_view kind) const {
  Json answers;
  {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing with exceptions off means unreadable text yields a value that is not an object, so
    // take answers nothing rather than throwing.
    answers = Json::parse(text, nullptr, false);
  }
  if (!answers.is_object()) return std::nullopt;
  auto list = answers.find(std::string(kind));
  if (list == answers.end() || !list->is_array() || list->empty()) return std::nullopt;

  Json answer = list->front();
  list->erase(list->begin());
  // Write beside the file, then rename, so a reader never sees half a file.
  const std::string temp = path_ + ".taking";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // If the temporary file cannot be opened, the answer is still returned, but the file keeps it,
    // so the next take of that kind gives the same answer again.
    if (!out) return answer;
    out << json_text(answers);
  }
  std::rename(temp.c_str(), path_.c_str());
  return answer;
}

}  // namespace velmora::shell

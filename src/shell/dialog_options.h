#pragma once
// What the page asks of the dialog service, read from a call's arguments.
#include <optional>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/result.h"

namespace velmora::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

struct SaveOptions {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;  // a file name, or a path whose folder is proposed too
};

enum class MessageKind { Info, Warning, Error };

struct MessageOptions {
  std::string message;
  std::string title;
  MessageKind kind = MessageKind::Info;
  std::string ok_label = "OK";
  std::optional<std::string> cancel_label;
  // The answer when the dialog is closed without a button: the cancel label, else the OK label.
  const std::string& closed_answer() const { return cancel_label ? *cancel_label : ok_label; }
};

// {options: {title, directory, multiple, filters: [{name, extensions}], defaultPath}}
Result<OpenOptions> read_open_options(const CommandArgs& args);
// {options: {title, filters, defaultPath}}
Result<SaveOptions> read_save_options(const CommandArgs& args);
// {message, title, kind: "info" | "warning" | "error", buttons: {ok, cancel}}
Result<MessageOptions> read_message_options(const CommandArgs& args);

// Patterns that match a file of the filter's extensions in any letter case ("csv" → "*.[cC][sS][vV]").
std::vector<std::string> filter_patterns(const FileFilter& filter);

}  // namespace velmora::shell

#include "shell/dialog_options.h"

#include <cctype>

#include "host/args.h"

namespace velmora::shell {
namespace {

std::string field_reason(std::string_view field, const Json& found, std::string_view wanted) {
  return "field `" + std::string(field) + "`: " + invalid_type_reason(found, wanted);
}

// Reads an optional member of an options object; a present null counts as absent.
template <typename T>
std::optional<std::string> read_field(const Json& object, const char* key, std::optional<T>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return field_reason(key, *it, "a boolean");
    out = it->template get<bool>();
  } else {
    if (!it->is_string()) return field_reason(key, *it, "a string");
    out = it->template get<std::string>();
  }
  return std::nullopt;
}

Result<std::vector<FileFilter>> read_filters(const Json& object) {
  std::vector<FileFilter> filters;
  auto it = object.find("filters");
  if (it == object.end() || it->is_null()) return filters;
  if (!it->is_array()) return error(field_reason("filters", *it, "a sequence"));
  for (const auto& f : *it) {
    if (!f.is_object()) return error(field_reason("filters", f, "a filter map"));
    FileFilter filter;
    auto name = f.find("name");
    if (name == f.end() || !name->is_string()) {
      return error(field_reason("name", name == f.end() ? Json() : *name, "a string"));
    }
    filter.name = name->get<std::string>();
    auto extensions = f.find("extensions");
    if (extensions == f.end() || !extensions->is_array()) {
      return error(field_reason("extensions", extensions == f.end() ? Json() : *extensions, "a sequence"));
    }
    for (const auto& e : *extensions) {
      if (!e.is_string()) return error(field_reason("extensions", e, "a string"));
      filter.extensions.push_back(e.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The options member: absent or null gives an empty object.
Result<Json> options_member(const CommandArgs& args, const char* command) {
  if (args.is_raw_bytes || !args.value.is_object() || !args.value.contains("options")) return Json::object();
  return read_custom_arg<Json>(args, command, "options", [](const Json& value) -> Result<Json> {
    if (value.is_null()) return Json::object();
    if (!value.is_object()) return error(invalid_type_reason(value, "an options map"));
    return value;
  });
}

template <typename Options>
Result<Options> read_common(const Json& o, const char* command, Options& options) {
  auto wrap = [&](const std::string& reason) -> Error { return error(invalid_args_text(command, "options", reason)); };
  std::optional<std::string> title, default_path;
  if (auto bad = read_field(o, "title", title)) return wrap(*bad);
  if (auto bad = read_field(o, "defaultPath", default_path)) return wrap(*bad);
  auto filters = read_filters(o);
  if (!filters) return wrap(filters.error());
  options.title = title.value_or("");
  options.default_path = default_path;
  options.filters = std::move(*filters);
  return options;
}

}  // namespace

Result<OpenOptions> read_open_options(const CommandArgs& args) {
  auto o = options_member(args, "open");
  if (!o) return o.take_error();
  OpenOptions options;
  auto common = read_common(*o, "open", options);
  if (!common) return common.take_error();
  std::optional<bool> directory, multiple;
  if (auto bad = read_field(*o, "directory", directory)) return error(invalid_args_text("open", "options", *bad));
  if (auto bad = read_field(*o, "multiple", multiple)) return error(invalid_args_text("open", "options", *bad));
  options.directory = directory.value_or(false);
  options.multiple = multiple.value_or(false);
  return options;
}

Result<SaveOptions> read_save_options(const CommandArgs& args) {
  auto o = options_member(args, "save");
  if (!o) return o.take_error();
  SaveOptions options;
  return read_common(*o, "save", options);
}

Result<MessageOptions> read_message_options(const CommandArgs& args) {
  MessageOptions options;
  auto message = read_text_arg(args, "message", "message");
  if (!message) return message.take_error();
  options.message = *message;
  const Json& o = args.value;

  std::optional<std::string> title, kind;
  if (auto bad = read_field(o, "title", title)) return error(invalid_args_text("message", "title", *bad));
  options.title = title.value_or("");
  if (auto bad = read_field(o, "kind", kind)) return error(invalid_args_text("message", "kind", *bad));
  if (kind) {
    if (*kind == "info") {
      options.kind = MessageKind::Info;
    } else if (*kind == "warning") {
      options.kind = MessageKind::Warning;
    } else if (*kind == "error") {
      options.kind = MessageKind::Error;
    } else {
      return error(invalid_args_text("message", "kind",
                                     invalid_value_reason(Json(*kind), "`info`, `warning` or `error`")));
    }
  }

  auto buttons = o.find("buttons");
  if (buttons != o.end() && !buttons->is_null()) {
    if (!buttons->is_object()) {
      return error(invalid_args_text("message", "buttons", invalid_type_reason(*buttons, "a buttons map")));
    }
    std::optional<std::string> ok, cancel;
    if (auto bad = read_field(*buttons, "ok", ok)) return error(invalid_args_text("message", "buttons", *bad));
    if (auto bad = read_field(*buttons, "cancel", cancel)) return error(invalid_args_text("message", "buttons", *bad));
    if (ok) options.ok_label = *ok;
    options.cancel_label = cancel;
  }
  return options;
}

std::vector<std::string> filter_patterns(const FileFilter& filter) {
  std::vector<std::string> patterns;
  for (const auto& extension : filter.extensions) {
    std::string pattern = "*.";
    for (unsigned char c : extension) {
      if (std::isalpha(c)) {
        pattern += '[';
        pattern += static_cast<char>(std::tolower(c));
        pattern += static_cast<char>(std::toupper(c));
        pattern += ']';
      } else if (c == '*' || c == '?' || c == '[' || c == ']') {
        pattern += '[';
        pattern += static_cast<char>(c);
        pattern += ']';
      } else {
        pattern += static_cast<char>(c);
      }
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

}  // namespace velmora::shell

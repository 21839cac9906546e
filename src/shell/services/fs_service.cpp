#include "shell/services/fs_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "host/args.h"
#include "host/byte_array_json.h"
#include "host/file_commands.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/utf8.h"
#include "shell/app_context.h"
#include "shell/json_text.h"

namespace velmora::shell {
namespace {

std::string failed(const char* what, const std::string& path, int error_number) {
  return std::string(what) + " " + path + ": " + velmora::os_error_text(error_number);
}

Status make_dirs(const std::string& path, bool recursive) {
  if (recursive) {
    auto made = create_folder_tree(path);
    if (!made) return error(failed("mkdir", path, made.os_code()));
    return ok_status();
  }
  if (::mkdir(path.c_str(), 0777) != 0) return error(failed("mkdir", path, errno));
  return ok_status();
}

bool option_flag(const CommandArgs& args, const char* name) {
  if (args.is_raw_bytes || !args.value.is_object()) return false;
  auto options = args.value.find("options");
  if (options == args.value.end() || !options->is_object()) return false;
  auto flag = options->find(name);
  return flag != options->end() && flag->is_boolean() && flag->get<bool>();
}

}  // namespace

std::string scope_refusal_text(std::string_view path) {
  return "Path " + std::string(path) + " is outside the file system scope";
}

Result<std::string> FsService::scoped_path(const CommandArgs& args, const char* command) const {
  auto path = read_text_arg(args, command, "path");
  if (!path) return path.take_error();
  // Converted before the scope is asked: a NUL byte would make the check and the open see
  // two different paths.
  if (Result<const char*> system_path = os_path(*path); !system_path) {
    return error(failed(command, *path, system_path.os_code()));
  }
  if (!scope_ || !scope_->admits(*path)) return error(scope_refusal_text(*path));
  return *path;
}

void FsService::application_built(const AppContext& context) {
  scope_.emplace(context.file_scope, app_folders(context.config.identifier));
}

bool FsService::handle(PluginRequest& request) {
  const std::string& c = request.command;
  Answer answer;
  if (c == "exists") {
    answer = exists(request.args);
  } else if (c == "mkdir") {
    answer = mkdir(request.args);
  } else if (c == "read_dir") {
    answer = read_dir(request.args);
  } else if (c == "read_file") {
    answer = read_file(request.args, false);
  } else if (c == "read_text_file") {
    answer = read_file(request.args, true);
  } else if (c == "write_file") {
    answer = write_file(request.args);
  } else {
    return false;
  }
  request.respond(std::move(answer));
  return true;
}

Answer FsService::exists(const CommandArgs& args) const {
  auto path = scoped_path(args, "exists");
  if (!path) return failure(path.error());
  struct stat st {};
  return success(Json(::lstat(path->c_str(), &st) == 0));
}

Answer FsService::mkdir(const CommandArgs& args) const {
  auto path = scoped_path(args, "mkdir");
  if (!path) return failure(path.error());
  Status made = make_dirs(*path, option_flag(args, "recursive"));
  return made ? success_null() : failure(made.error());
}

Answer FsService::read_dir(const CommandArgs& args) const {
  auto path = scoped_path(args, "read_dir");
  if (!path) return failure(path.error());
  DIR* dir = opendir(path->c_str());
  if (!dir) return failure(failed("read_dir", *path, errno));
  Json entries = Json::array();
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string full = *path + (path->ends_with('/') ? "" : "/") + name;
    const bool known = ::lstat(full.c_str(), &st) == 0;
    Json item = Json::object();
    item["name"] = velmora::to_valid_utf8(name);
    item["isDirectory"] = known && S_ISDIR(st.st_mode);
    item["isFile"] = known && S_ISREG(st.st_mode);
    item["isSymlink"] = known && S_ISLNK(st.st_mode);
    entries.push_back(std::move(item));
  }
  closedir(dir);
  return success_json(json_text(entries));
}

Answer FsService::read_file(const CommandArgs& args, bool as_text) const {
  auto path = scoped_path(args, as_text ? "read_text_file" : "read_file");
  if (!path) return failure(path.error());
  auto bytes = read_whole_file(*path);
  if (!bytes) return failure(bytes.error());
  if (as_text) {
    const std::string text(bytes->begin(), bytes->end());
    return success_json(json_text(Json(velmora::to_valid_utf8(text))));
  }
  return success_json(velmora::byte_array_json(bytes->data(), bytes->size()));
}

Answer FsService::write_file(const CommandArgs& args) const {
  auto path = scoped_path(args, "write_file");
  if (!path) return failure(path.error());
  auto data = read_byte_array_arg(args, "write_file", "data");
  if (!data) return failure(data.error());
  Fd file(::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return failure(failed("write", *path, errno));
  Status written = write_all(file, *data);
  if (written) written = file.close();
  if (!written) return failure(failed("write", *path, written.os_code()));
  return success_null();
}

}  // namespace velmora::shell

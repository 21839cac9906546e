#include "shell/services/fs_service.h"

#include <cerrno>

#include "host/args.h"
#include "host/file_answer.h"
#include "host/given_paths.h"
#include "host/worker_pool.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/utf8.h"
#include "shell/app_context.h"
#include "shell/json_text.h"

namespace velmora::shell {
namespace {

// The answer "<what>: <why>" of a command that failed.
Answer failed(const std::string& what, Error why) { return failure(os_failure(what, std::move(why)).text); }
Answer failed(const std::string& what, int code) { return failure(os_failure(what, code).text); }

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

Result<std::string> FsService::path_arg(const CommandArgs& args, const char* command) const {
  auto path = read_text_arg(args, command, "path");
  if (!path) return path.take_error();
  // Refused before the scope is asked: a NUL byte would make the check and the open see
  // two different paths.
  if (Result<const char*> system_path = os_path(*path); !system_path) {
    return os_failure(std::string(command) + " " + *path, system_path.take_error());
  }
  if (!scope_ || path->front() != '/') return error(scope_refusal_text(*path));
  return path;
}

// Every command opens only what this walk reached, and makes only what it judged: the scope
// is asked of the real path of each thing the command touches, never of the text.
Result<WalkedPath> FsService::walk_in_scope(const std::string& path, PathEnd end) const {
  const FileScope& scope = *scope_;
  WalkedPath walked =
      walk_path(path, end, denied_, [&](std::string_view real) { return scope.admits_real_path(real); });
  if (walked.denied || !scope.admits_real_path(walked.real_path)) return error(scope_refusal_text(path));
  return walked;
}

void FsService::application_built(const AppContext& context) {
  scope_.emplace(context.file_scope, app_folders(context.config.identifier));
  denied_ = context.web_view_profile.denied();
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
  } else if (c == "read_file" || c == "read_text_file") {
    read_on_worker(request, c == "read_text_file" ? AnswerForm::text : AnswerForm::byte_array);
    return true;
  } else if (c == "write_file") {
    answer = write_file(request.args);
  } else {
    return false;
  }
  request.respond(std::move(answer));
  return true;
}

Answer FsService::exists(const CommandArgs& args) const {
  auto path = path_arg(args, "exists");
  if (!path) return failure(path.error());
  // The name itself, as lstat sees it; "name/" asks for the folder a link there leads to.
  auto walked = walk_in_scope(*path, path->ends_with('/') ? PathEnd::follow : PathEnd::keep);
  if (!walked) return failure(walked.error());
  if (!walked->reached) return success(Json(false));
  return success(Json(walked->name.empty() || child_type(walked->folder, walked->name) != EntryType::missing));
}

Answer FsService::mkdir(const CommandArgs& args) const {
  auto path = path_arg(args, "mkdir");
  if (!path) return failure(path.error());
  const bool recursive = option_flag(args, "recursive");
  auto walked = walk_in_scope(*path, recursive ? PathEnd::make_folders : PathEnd::keep);
  if (!walked) return failure(walked.error());
  const std::string what = "mkdir " + *path;
  if (!walked->reached) return failed(what, walked->reached.take_error());
  if (recursive) return success_null();  // the walk made what was missing
  if (walked->name.empty()) return failed(what, EEXIST);
  if (Status made = make_folder(walked->folder.get(), walked->name); !made) return failed(what, made.take_error());
  return success_null();
}

Answer FsService::read_dir(const CommandArgs& args) const {
  auto path = path_arg(args, "read_dir");
  if (!path) return failure(path.error());
  auto walked = walk_in_scope(*path, PathEnd::follow);
  if (!walked) return failure(walked.error());
  const std::string what = "read_dir " + *path;
  if (!walked->reached) return failed(what, walked->reached.take_error());
  // Held, so that the names of the profile's folders are not listed in a folder that holds them.
  Result<HeldFolder> folder = hold_reached(*walked, OpenMode::folder, denied_);
  if (!folder) return failed(what, folder.take_error());
  Result<FolderListing> listing = list_below(*folder);
  if (!listing) return failed(what, listing.take_error());
  Json entries = Json::array();
  ListedName entry;
  // A listing that fails part way gives the names read until then.
  for (Result<bool> more = listing->next(entry); more && *more; more = listing->next(entry)) {
    const EntryType type = child_type(listing->folder(), entry.name);
    Json item = Json::object();
    item["name"] = velmora::to_valid_utf8(entry.name);
    item["isDirectory"] = type == EntryType::folder;
    item["isFile"] = type == EntryType::file;
    item["isSymlink"] = type == EntryType::link;
    entries.push_back(std::move(item));
  }
  return success_json(json_text(entries));
}

// A file may be large, or slow to read: the window's thread only hands the call on, and the
// answer comes back through the main loop as the responder gives it.
void FsService::read_on_worker(PluginRequest& request, AnswerForm form) const {
  run_on_worker([this, args = std::move(request.args), respond = request.respond, form] {
    respond(answer_of([&] { return read_file(args, form); }));
  });
}

Answer FsService::read_file(const CommandArgs& args, AnswerForm form) const {
  auto path = path_arg(args, form == AnswerForm::text ? "read_text_file" : "read_file");
  if (!path) return failure(path.error());
  auto walked = walk_in_scope(*path, PathEnd::follow);
  if (!walked) return failure(walked.error());
  const std::string what = "read " + *path;
  if (!walked->reached) return failed(what, walked->reached.take_error());
  if (walked->name.empty()) return failed(what, EISDIR);
  // Opened without blocking, so a FIFO cannot hang the worker; only a regular file is read, so
  // a device cannot fill its memory.
  Result<Fd> file = open_child(walked->folder, walked->name, OpenMode::read);
  if (!file) return failed(what, file.take_error());
  Result<std::string> text = read_file_answer(*file, form);
  if (!text) return failed(what, text.take_error());
  return success_json(std::move(*text));
}

Answer FsService::write_file(const CommandArgs& args) const {
  auto path = path_arg(args, "write_file");
  if (!path) return failure(path.error());
  auto walked = walk_in_scope(*path, PathEnd::keep);
  if (!walked) return failure(walked.error());
  auto data = read_byte_array_arg(args, "write_file", "data");
  if (!data) return failure(data.error());
  const std::string what = "write " + *path;
  if (!walked->reached) return failed(what, walked->reached.take_error());
  // "name/" and a path ending at a folder name a folder, which cannot be written as a file.
  if (walked->name.empty() || path->ends_with('/')) return failed(what, EISDIR);
  Result<Fd> file = open_child_for_writing(walked->folder.get(), walked->name, WriteMode::truncate);
  if (!file && file.os_code() == ELOOP) {
    // A link stands at the name: an existing file it leads to is written, judged as itself; a
    // link that leads nowhere is never followed to create one.
    auto target = walk_in_scope(*path, PathEnd::follow);
    if (!target) return failure(target.error());
    if (target->reached) {
      file = target->name.empty() ? os_failure("", EISDIR)
                                  : open_child_for_writing(target->folder.get(), target->name, WriteMode::truncate);
    }
  }
  if (!file) return failed(what, file.take_error());
  Status written = write_all(*file, *data);
  if (written) written = file->close();
  if (!written) return failed(what, written.take_error());
  return success_null();
}

}  // namespace velmora::shell

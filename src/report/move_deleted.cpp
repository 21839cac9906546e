#include "host/given_paths.h"
#include "host/json.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/utf8.h"
#include "report/destination.h"
#include "report/log_text.h"
#include "report/moves.h"
#include "report/photo_lookup.h"

namespace velmora::report {
namespace {

// Anything at all at the destination counts, a dangling link included: a move never replaces.
// Nor is anything moved into a denied place.
bool destination_exists(FolderWalker& walker, const Destination& destination) {
  std::vector<std::string_view> folders(destination.folders.begin(), destination.folders.end());
  const Result<FolderBelow> parent = walker.open(folders);
  if (!parent) return false;
  return denied_below(*parent, destination.name) ||
         type_below(*parent, destination.name, LastLink::itself) != EntryType::missing;
}

// Written to a fresh file and renamed into place: a link or a hard link standing at the log's
// name is replaced, never written through, and the previous log stays whole until the new one
// is complete.
Status write_log(const Fd& folder, const std::string& text) {
  return replace_file(folder, kMoveLogName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

Result<MoveResult> move_deleted(const std::string& folder, const std::vector<Entry>& entries, bool dry_run,
                                const DeniedPlaces& denied, const FileOps& ops) {
  Result<HeldFolder> opened = open_folder(folder, denied);
  if (!opened) return opened.take_error();
  const HeldFolder root = std::move(*opened);

  std::string log = "Brindle move-log \u2014 unixtime " + std::to_string(unix_time_seconds()) + "\n";
  log += "dry_run=";
  log += dry_run ? "true" : "false";
  log += "\n\n";

  MoveResult result;
  result.dry_run = dry_run;
  FolderWalker walker(root);
  for (const Entry& entry : entries) {
    walker.release_if_many();
    const auto source = locate_source(walker, folder, entry.path);
    if (!source) {
      log += "SKIP (not found): " + log_text(entry.path) + "\n";
      ++result.skipped;
      continue;
    }
    const Destination destination = destination_of(folder, entry.path, source->extension);
    if (destination_exists(walker, destination)) {
      log += "SKIP (already moved): " + log_text(entry.path) + "\n";
      ++result.skipped;
      continue;
    }
    if (dry_run) {
      ++result.moved;
      continue;
    }
    std::vector<std::string_view> folders(destination.folders.begin(), destination.folders.end());
    const Result<FolderBelow> target = walker.create(folders);
    if (!target) {
      log += "ERROR mkdir " + log_text(destination.display_folder) + ": " + target.error() + "\n";
      ++result.errors;
      continue;
    }
    const MoveOutcome outcome = move_file(ops, source->folder_fd, source->name, target->fd, destination.name);
    switch (outcome.kind) {
      case MoveOutcome::renamed:
        log += "MOVED: " + log_text(source->display_path) + " -> " + log_text(destination.display_path) + "\n";
        ++result.moved;
        break;
      case MoveOutcome::copied:
        log += "MOVED (copy): " + log_text(source->display_path) + " -> " + log_text(destination.display_path) + "\n";
        ++result.moved;
        break;
      case MoveOutcome::failed:
        log += "ERROR move " + log_text(entry.path) + ": " + outcome.error.text + "\n";
        ++result.errors;
        break;
    }
  }

  if (dry_run) return result;
  if (Status written = write_log(root.fd, log); !written) return written.take_error();
  result.log_path = to_valid_utf8(join_path(folder, kMoveLogName));
  return result;
}

std::string move_result_json(const MoveResult& result) {
  Json answer = Json::object();
  answer["moved"] = result.moved;
  answer["skipped"] = result.skipped;
  answer["errors"] = result.errors;
  answer["dry_run"] = result.dry_run;
  answer["log_path"] = result.log_path ? Json(*result.log_path) : Json(nullptr);
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::report

#include "host/args.h"
#include "host/dispatcher.h"
#include "report/entry.h"
#include "report/moves.h"
#include "report/report_reader.h"

namespace velmora {
namespace {

Result<std::vector<report::Entry>> read_entries_arg(const CommandArgs& args, std::string_view command) {
  return read_custom_arg<std::vector<report::Entry>>(args, command, "entries", report::deserialize_entries);
}

Answer parse_report_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto report_path = read_text_arg(args, "parse_report", "reportPath");
  if (!report_path) return failure(report_path.error());
  auto entries = report::parse_report(*report_path, denied);
  if (!entries) return failure(entries.error());
  return success_json(report::entries_json(*entries));
}

Answer preview_move_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "preview_move", "folder");
  if (!folder) return failure(folder.error());
  auto entries = read_entries_arg(args, "preview_move");
  if (!entries) return failure(entries.error());
  auto preview = report::preview_move(*folder, *entries, denied);
  if (!preview) return failure(preview.error());
  return success_json(report::move_preview_json(*preview));
}

Answer move_deleted_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "move_deleted", "folder");
  if (!folder) return failure(folder.error());
  auto entries = read_entries_arg(args, "move_deleted");
  if (!entries) return failure(entries.error());
  auto dry_run = read_bool_arg(args, "move_deleted", "dryRun");
  if (!dry_run) return failure(dry_run.error());
  auto result = report::move_deleted(*folder, *entries, *dry_run, denied);
  if (!result) return failure(result.error());
  return success_json(report::move_result_json(*result));
}

}  // namespace

void register_report_commands(CommandTable& table, const DeniedPlaces& denied) {
  table.add_sync("parse_report", [denied](CommandArgs& args) { return parse_report_command(args, denied); });
  table.add_sync("preview_move", [denied](CommandArgs& args) { return preview_move_command(args, denied); });
  table.add_sync("move_deleted", [denied](CommandArgs& args) { return move_deleted_command(args, denied); });
}

}  // namespace velmora

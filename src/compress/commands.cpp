// The album-scan and compression commands of the command table.
#include "compress/compress_job.h"
#include "compress/covers.h"
#include "compress/scan.h"
#include "compress/temp_folder_commands.h"
#include "host/args.h"
#include "host/dispatcher.h"
#include "host/json.h"

namespace velmora {
namespace {

Json scan_result_json(const ScanResult& result) {
  Json albums = Json::array();
  for (const AlbumCount& item : result.albums) {
    Json album = Json::object();
    album["album"] = item.album;
    album["count"] = item.count;
    albums.push_back(std::move(album));
  }
  Json object = Json::object();
  object["albums"] = std::move(albums);
  object["total"] = result.total;
  object["has_temp"] = result.has_temp;
  object["conflicts"] = result.conflicts;
  return object;
}

Answer scan_albums_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "scan_albums", "folder");
  if (!folder) return failure(folder.error());
  Result<ScanResult> result = scan_albums(*folder, denied);
  if (!result) return failure(result.error());
  return success(scan_result_json(*result));
}

Answer list_temp_previews_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "list_temp_previews", "folder");
  if (!folder) return failure(folder.error());
  return success(Json(list_temp_previews(*folder, denied)));
}

Answer delete_temp_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "delete_temp", "folder");
  if (!folder) return failure(folder.error());
  Status removed = delete_temp(*folder, denied);
  if (!removed) return failure(removed.error());
  return success_null();
}

Result<CompressParams> read_compress_params(const CommandArgs& args, const DeniedPlaces& denied) {
  constexpr const char* command = "compress_event";
  CompressParams params;
  auto folder = read_text_arg(args, command, "folder");
  if (!folder) return folder.take_error();
  params.folder = std::move(*folder);
  auto thumb_width = read_u32_arg(args, command, "thumbW");
  if (!thumb_width) return thumb_width.take_error();
  params.thumb_width = *thumb_width;
  auto thumb_quality = read_f32_arg(args, command, "thumbQ");
  if (!thumb_quality) return thumb_quality.take_error();
  params.thumb_quality = *thumb_quality;
  auto view_width = read_u32_arg(args, command, "viewW");
  if (!view_width) return view_width.take_error();
  params.view_width = *view_width;
  auto view_quality = read_f32_arg(args, command, "viewQ");
  if (!view_quality) return view_quality.take_error();
  params.view_quality = *view_quality;
  params.denied = denied;
  return params;
}

// Runs on a worker thread of the pool; the job runs right here, making photos several at a
// time and writing them in scan order.
Answer compress_event_command(const CommandArgs& args, EventSink& events, const DeniedPlaces& denied) {
  Result<CompressParams> params = read_compress_params(args, denied);
  if (!params) return failure(params.error());
  Result<CompressResult> result = run_compress_job(*params, events);
  if (!result) return failure(result.error());
  return success(compress_result_json(*result));
}

Answer compress_cover_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "compress_cover", "folder");
  if (!folder) return failure(folder.error());
  auto src_path = read_text_arg(args, "compress_cover", "srcPath");
  if (!src_path) return failure(src_path.error());
  Result<std::string> cover = compress_cover(*folder, *src_path, denied);
  if (!cover) return failure(cover.error());
  return success(Json(*cover));
}

Answer compress_cover_temp_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto src_path = read_text_arg(args, "compress_cover_temp", "srcPath");
  if (!src_path) return failure(src_path.error());
  Result<std::string> base = compress_cover_temp(*src_path, denied);
  if (!base) return failure(base.error());
  return success(Json(*base));
}

}  // namespace

void register_compress_commands(CommandTable& table, const DeniedPlaces& denied) {
  table.add_sync("scan_albums", [denied](CommandArgs& args) { return scan_albums_command(args, denied); });
  table.add_sync("list_temp_previews", [denied](CommandArgs& args) { return list_temp_previews_command(args, denied); });
  table.add_sync("delete_temp", [denied](CommandArgs& args) { return delete_temp_command(args, denied); });
  table.add_async("compress_event", [denied](const CommandArgs& args, EventSink& events) {
    return compress_event_command(args, events, denied);
  });
  table.add_sync("compress_cover", [denied](CommandArgs& args) { return compress_cover_command(args, denied); });
  table.add_sync("compress_cover_temp",
                 [denied](CommandArgs& args) { return compress_cover_temp_command(args, denied); });
}

}  // namespace velmora

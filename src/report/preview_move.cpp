#include <map>

#include "host/json.h"
#include "report/moves.h"
#include "report/photo_lookup.h"

namespace velmora::report {

Result<MovePreview> preview_move(const std::string& folder, const std::vector<Entry>& entries,
                                 const DeniedPlaces& denied) {
  Result<HeldFolder> root = open_folder(folder, denied);
  if (!root) return root.take_error();

  FolderWalker walker(*root);
  FolderNames names;  // the preview changes nothing, so each folder is listed once
  std::map<std::string, uint64_t> found_per_album;
  MovePreview preview;
  for (const Entry& entry : entries) {
    if (walker.release_if_many()) names.clear();
    if (locate_source(walker, folder, entry.path, &names)) {
      ++found_per_album[entry.album];
      ++preview.total_found;
    } else {
      preview.missing.push_back(entry.path);
    }
  }
  for (auto& [album, count] : found_per_album) preview.plan.push_back(AlbumCount{album, count});
  return preview;
}

std::string move_preview_json(const MovePreview& preview) {
  Json plan = Json::array();
  for (const AlbumCount& item : preview.plan) plan.push_back(Json{{"album", item.album}, {"count", item.count}});
  Json answer = Json::object();
  answer["plan"] = std::move(plan);
  answer["total_found"] = preview.total_found;
  answer["missing"] = preview.missing;
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::report

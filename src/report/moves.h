#pragma once
// The move preview and the move of reported photos into "deleted" folders, with its log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"
#include "platform/path_walk.h"
#include "report/entry.h"
#include "report/file_move.h"

namespace velmora::report {

inline constexpr std::string_view kFolderNotFoundText = "Original folder not found.";
inline constexpr std::string_view kMoveLogName = "move-log.txt";

struct AlbumCount {
  std::string album;
  uint64_t count = 0;
};

struct MovePreview {
  std::vector<AlbumCount> plan;  // byte order of the album
  uint64_t total_found = 0;
  std::vector<std::string> missing;
};

struct MoveResult {
  uint64_t moved = 0;
  uint64_t skipped = 0;
  uint64_t errors = 0;
  bool dry_run = false;
  std::optional<std::string> log_path;
};

// A folder that leads into a denied place gives kProfileRefusalText. Below the folder a denied
// place is not there: a photo in it, or whose link leads into it, is not found, by the preview,
// a dry run and the move alike.
Result<MovePreview> preview_move(const std::string& folder, const std::vector<Entry>& entries,
                                 const DeniedPlaces& denied);

Result<MoveResult> move_deleted(const std::string& folder, const std::vector<Entry>& entries, bool dry_run,
                                const DeniedPlaces& denied, const FileOps& ops = system_file_ops());

std::string move_preview_json(const MovePreview& preview);
std::string move_result_json(const MoveResult& result);

}  // namespace velmora::report

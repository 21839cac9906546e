#include "compress/scan.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>

#include "compress/directory_walk.h"
#include "compress/temp_paths.h"
#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

constexpr std::string_view kTopLevelAlbum = "Photos";

bool is_left_out_name(std::string_view part) {
  return part == kTempFolderName || part == "deleted" || part == "previews";
}

bool is_conflict_name(std::string_view name) { return name == "previews" || name == "deleted"; }

// Position of the dot that starts the extension, or npos. A leading dot (".jpg") starts none.
size_t extension_dot(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  return dot;
}

bool has_photo_extension(std::string_view name) {
  const size_t dot = extension_dot(name);
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return false;
  // No non-ASCII character lower-cases to one of these letters, so ASCII folding decides the
  // same as full Unicode lower-casing.
  std::string lowered(extension);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "jpg" || lowered == "jpeg";
}

}  // namespace

namespace {

// The walk's visit that keeps the photos.
std::function<void(const WalkEntry&)> photo_collector(std::vector<ImageItem>& items) {
  return [&items](const WalkEntry& entry) {
    if (entry.kind != EntryKind::File || entry.parts.empty()) return;
    const std::string& file_name = entry.parts.back();
    if (!has_photo_extension(file_name)) return;

    std::vector<std::string> texts;
    texts.reserve(entry.parts.size());
    for (const std::string& part : entry.parts) {
      texts.push_back(to_valid_utf8(part));
      if (is_left_out_name(texts.back())) return;
    }

    ImageItem item;
    item.path = entry.path;
    item.names_at = entry.path.size() - entry.parts.back().size();
    for (size_t i = 0; i + 1 < entry.parts.size(); ++i) item.names_at -= entry.parts[i].size() + 1;
    item.album = texts.size() == 1 ? std::string(kTopLevelAlbum) : texts.front();
    for (size_t i = 0; i + 1 < entry.parts.size(); ++i) {
      item.rel += texts[i];
      item.rel += '/';
    }
    item.rel += to_valid_utf8(std::string_view(file_name).substr(0, extension_dot(file_name)));
    items.push_back(std::move(item));
  };
}

void sort_by_rel(std::vector<ImageItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ImageItem& a, const ImageItem& b) { return a.rel < b.rel; });
}

}  // namespace

std::vector<ImageItem> scan_images(FolderBelow folder, const std::string& folder_text) {
  std::vector<ImageItem> items;
  walk_tree(folder, folder_text, Links::follow, photo_collector(items));
  sort_by_rel(items);
  return items;
}

std::vector<ImageItem> scan_images(const std::string& folder, const DeniedPlaces& denied) {
  std::vector<ImageItem> items;
  walk_tree(folder, Links::follow, denied, photo_collector(items));
  sort_by_rel(items);
  return items;
}

std::vector<std::string> names_below(const ImageItem& item) {
  std::vector<std::string> names;
  size_t start = item.names_at;
  for (size_t slash; (slash = item.path.find('/', start)) != std::string::npos; start = slash + 1) {
    names.push_back(item.path.substr(start, slash - start));
  }
  names.push_back(item.path.substr(start));
  return names;
}

std::vector<AlbumCount> collect_album_counts(const std::map<std::string, uint64_t>& counts) {
  std::vector<AlbumCount> albums;
  albums.reserve(counts.size());
  for (const auto& [album, count] : counts) albums.push_back(AlbumCount{album, count});
  return albums;
}

namespace {

// A folder of a reserved name counts as it does for the walk's kinds: links followed.
std::vector<std::string> conflicting_folders(FolderBelow folder) {
  std::vector<std::string> conflicts;
  Result<FolderListing> listing = list_below(folder);
  if (!listing) return conflicts;
  ListedName entry;
  // A listing that fails part way gives the names read until then.
  for (Result<bool> more = listing->next(entry); more && *more; more = listing->next(entry)) {
    const std::string name = to_valid_utf8(entry.name);
    if (is_conflict_name(name) && type_below(folder, entry.name, LastLink::follow) == EntryType::folder) {
      conflicts.push_back(name);
    }
  }
  return conflicts;
}

}  // namespace

Result<ScanResult> scan_albums(const std::string& folder, const DeniedPlaces& denied) {
  Result<HeldFolder> held = os_failure("", ENOENT);
  {
    WalkedPath walked = walk_as_given(folder, PathEnd::follow, denied);
    if (walked.denied) return walk_failure(walked);
    held = hold_reached(walked, OpenMode::location, denied);
  }
  // Missing, a file, or nothing that can be opened as a folder.
  if (!held) return error(std::string(kFolderMissingText));
  const std::vector<ImageItem> items = scan_images(*held, folder);
  std::map<std::string, uint64_t> counts;
  for (const ImageItem& item : items) ++counts[item.album];

  ScanResult result;
  result.conflicts = conflicting_folders(*held);
  result.albums = collect_album_counts(counts);
  result.total = items.size();
  result.has_temp = type_below(*held, kTempFolderName, LastLink::follow) == EntryType::folder;
  return result;
}

}  // namespace velmora

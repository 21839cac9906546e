#pragma once
// The photos of an originals folder, and the album counts built from them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/result.h"
#include "platform/held_folder.h"

namespace velmora {

struct ImageItem {
  std::string path;   // the folder text, then the names below it after "/": how it is named
  size_t names_at = 0;  // where in `path` the names below the folder begin: how it is reached
  std::string rel;    // relative path without the extension, "/" between parts, UTF-8
  std::string album;  // first folder of the relative path, or "Photos"
};

struct AlbumCount {
  std::string album;
  uint64_t count = 0;
};

struct ScanResult {
  std::vector<AlbumCount> albums;
  uint64_t total = 0;
  bool has_temp = false;
  std::vector<std::string> conflicts;
};

// Every JPEG photo below a folder held open (named `folder_text` in the items' paths), sorted by
// `rel` in byte order (stable). Never fails: an unreadable folder gives no photos, and neither
// the denied places nor links into them are there.
std::vector<ImageItem> scan_images(FolderBelow folder, const std::string& folder_text);
// The same for a folder from the page: a missing one, or one in a denied place, gives no photos.
std::vector<ImageItem> scan_images(const std::string& folder, const DeniedPlaces& denied);

// The names below the folder of a photo's path, to reach it with walk_below.
std::vector<std::string> names_below(const ImageItem& item);

// One item per key, in the map's (byte) order.
std::vector<AlbumCount> collect_album_counts(const std::map<std::string, uint64_t>& counts);

// The answer of `scan_albums`, or "Folder does not exist.", or kProfileRefusalText for a folder
// in a denied place. The folder is held once and everything is counted below it.
Result<ScanResult> scan_albums(const std::string& folder, const DeniedPlaces& denied);

}  // namespace velmora

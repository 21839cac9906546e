#pragma once
// The photos of an originals folder, and the album counts built from them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/result.h"
#include "platform/path_walk.h"

namespace velmora {

struct ImageItem {
  std::string path;   // the folder text, then the names below it after "/"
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

// Every JPEG photo below `folder`, sorted by `rel` in byte order (stable). Never fails: a
// missing or unreadable folder, or one in a denied place, gives no photos. A link that leads
// into a denied place counts by its name, unseen: the job refuses it when it comes to it.
std::vector<ImageItem> scan_images(const std::string& folder, const DeniedPlaces& denied);

// One item per key, in the map's (byte) order.
std::vector<AlbumCount> collect_album_counts(const std::map<std::string, uint64_t>& counts);

// The answer of `scan_albums`, or "Folder does not exist.", or kProfileRefusalText for a folder
// in a denied place. A link there in the temp folder's or a reserved folder's place is no folder.
Result<ScanResult> scan_albums(const std::string& folder, const DeniedPlaces& denied);

}  // namespace velmora

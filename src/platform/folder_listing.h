#pragma once
// The names in one folder as the system lists them, "." and ".." left out, in the system's
// order: the one folder listing of the host (the photo walk, the scan's reserved names, the
// report lookup, the page's read_dir).
#include <dirent.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/path_walk.h"

namespace velmora {

struct ListedName {
  std::string name;
  // What the listing itself tells of the entry (a link is a link); none when it does not tell,
  // and then only asking the file system does.
  std::optional<EntryType> type;
};

// Names a listing leaves out: those whose real path, below the listed folder's, is denied.
struct LeftOut {
  std::string folder_real_path;
  const DeniedPlaces* denied = nullptr;  // none left out without
};

class FolderListing {
 public:
  // Lists through `folder` itself, a descriptor opened with OpenMode::folder.
  static Result<FolderListing> take(Fd folder, LeftOut left_out = {});
  // Lists the folder a descriptor of any kind stands for (O_PATH too), through a descriptor of
  // its own; `folder` stays the caller's.
  static Result<FolderListing> of(int folder, LeftOut left_out = {});

  FolderListing(FolderListing&& other) noexcept
      : dir_(std::exchange(other.dir_, nullptr)), left_out_(std::move(other.left_out_)) {}
  FolderListing& operator=(FolderListing&& other) noexcept;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  // The next name into `out`; false at the end. A failed read of the listing gives its error.
  Result<bool> next(ListedName& out);

  // The listed folder, to ask about or open its names; it stays the listing's.
  int folder() const { return ::dirfd(dir_); }

 private:
  FolderListing(DIR* dir, LeftOut left_out) : dir_(dir), left_out_(std::move(left_out)) {}
  DIR* dir_ = nullptr;
  LeftOut left_out_;
};

}  // namespace velmora

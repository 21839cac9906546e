#pragma once
// Folders beneath an originals folder, reached one component at a time without following
// symbolic links, so a report path can never lead out of the folder through a link, nor into a
// denied place below it (see HeldFolder).
#include <map>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/held_folder.h"

namespace velmora::report {

// The folder itself may be a symbolic link; it is the user's choice. kFolderNotFoundText when it is
// not an existing directory, kProfileRefusalText when it leads into a denied place.
Result<HeldFolder> open_folder(const std::string& folder, const DeniedPlaces& denied);

// Opens sub-folders of one root during one command. Folders opened once are kept for the rest
// of the command (a bounded number), so a long list costs one lookup per file, not per folder.
class FolderWalker {
 public:
  explicit FolderWalker(FolderBelow root) : root_(root) {}

  // The folder root/components (empty and "." components stay where they are); it stays the
  // walker's. A component that is a symbolic link is not entered (ENOTDIR/ELOOP), and one that
  // is a denied place is missing.
  Result<FolderBelow> open(const std::vector<std::string_view>& components);

  // Like open, creating missing folders (none in a denied place). A component that exists but
  // is no folder we may enter fails with EEXIST, as creating it would.
  Result<FolderBelow> create(const std::vector<std::string_view>& components);

  // Closes the kept folders when there are many (true then). Descriptors given out before are
  // then invalid, so call it only between two files.
  bool release_if_many();

 private:
  Result<FolderBelow> walk(const std::vector<std::string_view>& components, bool create);

  FolderBelow root_;
  struct Opened {
    HeldFolder folder;
    int error = 0;  // why it could not be opened; remembered too, so a missing album costs once
  };
  std::map<std::string, Opened, std::less<>> opened_;
};

// The names in folders with their types, each folder listed once, so that looking for a name
// that is not there, or one whose type the listing already tells, costs no query of the file
// system; the names of denied places are not there. Only for commands that change nothing in
// the folders.
// Keyed by descriptor: clear it whenever the walker that gave the descriptors releases them.
class FolderNames {
 public:
  using Names = std::unordered_map<std::string, std::optional<EntryType>>;  // name → type as listed
  // Null when the folder cannot be listed.
  const Names* of(FolderBelow folder);
  void clear() { listed_.clear(); }

 private:
  std::unordered_map<int, std::optional<Names>> listed_;
};

}  // namespace velmora::report

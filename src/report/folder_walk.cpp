#include "report/folder_walk.h"

#include <cerrno>

#include "host/given_paths.h"
#include "platform/folder_listing.h"
#include "report/moves.h"

namespace velmora::report {
namespace {

constexpr size_t kMaxOpenFolders = 256;

// Something that is no folder we may enter stands where one should be made: creating it fails
// the way mkdir does.
Error refusal(int error, bool create) { return os_failure("", (create && (error == ENOTDIR || error == ELOOP)) ? EEXIST : error); }

}  // namespace

Result<HeldFolder> open_folder(const std::string& folder, const DeniedPlaces& denied) {
  WalkedPath walked = walk_as_given(folder, PathEnd::follow, denied);
  if (walked.denied) return walk_failure(walked);
  Result<HeldFolder> opened = hold_reached(walked, OpenMode::location, denied);
  if (!opened) return error(std::string(kFolderNotFoundText));
  return opened;
}

Result<FolderBelow> FolderWalker::open(const std::vector<std::string_view>& components) { return walk(components, false); }

Result<FolderBelow> FolderWalker::create(const std::vector<std::string_view>& components) { return walk(components, true); }

bool FolderWalker::release_if_many() {
  if (opened_.size() < kMaxOpenFolders) return false;
  opened_.clear();
  return true;
}

const FolderNames::Names* FolderNames::of(FolderBelow folder) {
  auto [it, added] = listed_.try_emplace(folder.fd);
  if (added) {
    if (Result<FolderListing> listing = list_below(folder)) {
      Names names;
      ListedName item;
      Result<bool> more = listing->next(item);
      for (; more && *more; more = listing->next(item)) names.emplace(std::move(item.name), item.type);
      if (more) it->second = std::move(names);  // a listing that failed part way tells nothing
    }
  }
  return it->second ? &*it->second : nullptr;
}

Result<FolderBelow> FolderWalker::walk(const std::vector<std::string_view>& components, bool create) {
  FolderBelow current = root_;
  std::string key;
  for (std::string_view component : components) {
    if (component.empty() || component == ".") continue;
    key.append("/").append(component);
    auto it = opened_.find(key);
    if (it != opened_.end() && it->second.folder.fd.valid()) {
      current = it->second.folder;
      continue;
    }
    // Only this walker creates folders, so a folder known to be missing stays missing until
    // it is asked to create it.
    if (it != opened_.end() && !(create && it->second.error == ENOENT)) return refusal(it->second.error, create);

    // Callers refuse ".." and NUL already; no such child is named, so a folder walk never
    // leaves its root whatever it is given.
    Result<HeldFolder> child = enter_below(current, component, OpenMode::location);
    if (!child && child.os_code() == ENOENT && create) {
      if (Status made = make_folder_below(current, component); !made && made.os_code() != EEXIST) return made.take_error();
      child = enter_below(current, component, OpenMode::location);
    }
    if (!child) {
      const int failure = child.os_code();
      opened_[key] = Opened{HeldFolder(), failure};
      return refusal(failure, create);
    }
    Opened& opened = opened_[key];
    opened = Opened{std::move(*child), 0};
    current = opened.folder;
  }
  return current;
}

}  // namespace velmora::report

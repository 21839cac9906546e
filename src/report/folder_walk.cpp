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

Result<Fd> open_folder(const std::string& folder, const DeniedPlaces& denied) {
  WalkedPath walked = walk_as_given(folder, PathEnd::follow, denied);
  if (walked.denied) return walk_failure(walked);
  if (!walked.reached) return error(std::string(kFolderNotFoundText));
  Result<Fd> opened = open_reached(walked, OpenMode::location);
  if (!opened) return error(std::string(kFolderNotFoundText));
  return opened;
}

Result<int> FolderWalker::open(const std::vector<std::string_view>& components) { return walk(components, false); }

Result<int> FolderWalker::create(const std::vector<std::string_view>& components) { return walk(components, true); }

bool FolderWalker::release_if_many() {
  if (opened_.size() < kMaxOpenFolders) return false;
  opened_.clear();
  return true;
}

const FolderNames::Names* FolderNames::of(int folder_fd) {
  auto [it, added] = listed_.try_emplace(folder_fd);
  if (added) {
    if (Result<FolderListing> listing = FolderListing::of(folder_fd)) {
      Names names;
      ListedName item;
      Result<bool> more = listing->next(item);
      for (; more && *more; more = listing->next(item)) names.emplace(std::move(item.name), item.type);
      if (more) it->second = std::move(names);  // a listing that failed part way tells nothing
    }
  }
  return it->second ? &*it->second : nullptr;
}

Result<int> FolderWalker::walk(const std::vector<std::string_view>& components, bool create) {
  int current = root_;
  std::string key;
  for (std::string_view component : components) {
    if (component.empty() || component == ".") continue;
    key.append("/").append(component);
    auto it = opened_.find(key);
    if (it != opened_.end() && it->second.fd.valid()) {
      current = it->second.fd.get();
      continue;
    }
    // Only this walker creates folders, so a folder known to be missing stays missing until
    // it is asked to create it.
    if (it != opened_.end() && !(create && it->second.error == ENOENT)) return refusal(it->second.error, create);

    // Callers refuse ".." and NUL already; open_child names no such child, so a folder walk
    // never leaves its root whatever it is given.
    Result<Fd> child = open_child(current, component, OpenMode::location);
    if (!child && child.os_code() == ENOENT && create) {
      if (Status made = make_folder(current, component); !made && made.os_code() != EEXIST) return made.take_error();
      child = open_child(current, component, OpenMode::location);
    }
    if (!child) {
      const int failure = child.os_code();
      opened_[key] = Opened{Fd(), failure};
      return refusal(failure, create);
    }
    Opened& opened = opened_[key];
    opened = Opened{std::move(*child), 0};
    current = opened.fd.get();
  }
  return current;
}

}  // namespace velmora::report

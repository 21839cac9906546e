#include "compress/directory_walk.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/folder_listing.h"

namespace velmora {
namespace {

// Folders held open at once; deeper ones make the oldest open folder read ahead and close.
constexpr size_t kMaxOpenFolders = 10;

struct Frame {
  std::string path;
  std::vector<std::string> parts;
  std::optional<FolderListing> listing;  // open while entries are read from the system
  std::vector<std::string> read_ahead;   // what was left when the folder was closed early
  size_t next = 0;
};

EntryKind kind_of(EntryType type) {
  switch (type) {
    case EntryType::file: return EntryKind::File;
    case EntryType::folder: return EntryKind::Directory;
    default: return EntryKind::Other;
  }
}

// Asked of the file system, never taken from the listing's entry type: a folder that can be
// listed but not entered gives names whose metadata cannot be read, and those are neither.
EntryKind kind_at(const std::string& path, Links links, const DeniedPlaces& denied) {
  if (links == Links::as_entries) return kind_of(path_type(path, LastLink::itself));
  // A link into a denied place is never looked at: a file by its name, refused to whoever opens it.
  const Result<EntryType> type = entry_type_as_given(path, denied);
  return type ? kind_of(*type) : EntryKind::File;
}

bool next_listed(Frame& frame, std::string& out) {
  if (frame.listing) {
    ListedName listed;
    // The end, or a listing error: the rest of this folder is skipped.
    Result<bool> more = frame.listing->next(listed);
    if (!more || !*more) return false;
    out = std::move(listed.name);
    return true;
  }
  if (frame.next >= frame.read_ahead.size()) return false;
  out = std::move(frame.read_ahead[frame.next++]);
  return true;
}

// The root, judged as a whole: what stands there, and when it is a folder its listing, opened
// from what the walk reached. Nothing else of the walk is kept open.
struct RootFolder {
  EntryType type = EntryType::missing;
  Result<Fd> listing = os_failure("", ENOTDIR);
};

RootFolder open_root(const std::string& root, const DeniedPlaces& denied) {
  const WalkedPath walked = walk_as_given(root, PathEnd::follow, denied);
  RootFolder opened;
  if (!walked.reached) return opened;
  opened.type = walked.name.empty() ? EntryType::folder : child_type(walked.folder, walked.name);
  if (opened.type == EntryType::folder) opened.listing = open_reached(walked, OpenMode::folder);
  return opened;
}

void read_ahead_and_close(Frame& frame) {
  std::string name;
  std::vector<std::string> rest;
  while (next_listed(frame, name)) rest.push_back(std::move(name));
  frame.listing.reset();
  frame.read_ahead = std::move(rest);
  frame.next = 0;
}

}  // namespace

void walk_tree(const std::string& root, Links links, const DeniedPlaces& denied,
               const std::function<void(const WalkEntry&)>& visit) {
  if (!os_path(root)) return;
  RootFolder opened = open_root(root, denied);
  WalkEntry root_entry{root, {}, kind_of(opened.type)};
  visit(root_entry);
  if (root_entry.kind != EntryKind::Directory) return;

  std::vector<std::unique_ptr<Frame>> stack;
  size_t open_count = 0;
  auto make_room = [&] {
    if (open_count < kMaxOpenFolders) return;
    for (auto& frame : stack) {
      if (frame->listing) {
        read_ahead_and_close(*frame);
        --open_count;
        return;
      }
    }
  };
  auto push = [&](std::string path, std::vector<std::string> parts, Result<Fd> folder) {
    if (!folder) return;  // cannot be opened: skipped, the walk goes on
    Result<FolderListing> listing = FolderListing::take(std::move(*folder));
    if (!listing) return;
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->parts = std::move(parts);
    frame->listing.emplace(std::move(*listing));
    stack.push_back(std::move(frame));
    ++open_count;
  };

  push(root, {}, std::move(opened.listing));
  while (!stack.empty()) {
    Frame& frame = *stack.back();
    std::string name;
    if (!next_listed(frame, name)) {
      if (frame.listing) --open_count;
      stack.pop_back();
      continue;
    }
    WalkEntry entry;
    entry.path = join_path(frame.path, name);
    entry.parts = frame.parts;
    entry.parts.push_back(std::move(name));
    entry.kind = kind_at(entry.path, links, denied);
    visit(entry);
    if (entry.kind == EntryKind::Directory) {
      make_room();
      // Only real folders are entered: a link in a folder's place is not followed (the root is).
      Result<Fd> folder = open_path(entry.path, OpenMode::folder, LastLink::itself);
      push(std::move(entry.path), std::move(entry.parts), std::move(folder));
    }
  }
}

}  // namespace velmora

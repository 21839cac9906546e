#include "compress/directory_walk.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/folder_listing.h"

namespace velmora {
namespace {

// Folders held open at once, the root the caller holds among them; deeper ones make the oldest
// open listing read ahead and close.
constexpr size_t kMaxOpenFolders = 10;

// Which folder a descriptor stands for, to know a folder again when it is entered anew.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> id_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FolderId{info.st_dev, info.st_ino};
}

struct Listed {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

struct Frame {
  std::string path;
  std::vector<std::string> parts;
  std::string real_path;
  FolderId id;
  std::optional<FolderListing> listing;  // open while entries are read from the system
  std::vector<Listed> read_ahead;        // what was left when the folder was closed early
  size_t next = 0;
};

EntryKind kind_of(EntryType type) {
  switch (type) {
    case EntryType::file: return EntryKind::File;
    case EntryType::folder: return EntryKind::Directory;
    default: return EntryKind::Other;
  }
}

class TreeWalk {
 public:
  TreeWalk(FolderBelow root, Links links, const std::function<void(const WalkEntry&)>& visit)
      : root_(root), links_(links), visit_(visit) {}

  void run(const std::string& root_text) {
    visit_(WalkEntry{root_text, {}, EntryKind::Directory});
    Result<FolderListing> listing = list_below(root_);
    const std::optional<FolderId> id = id_of(root_.fd);
    if (!listing || !id) return;
    push(root_text, {}, std::string(root_.real_path), *id, std::move(*listing));
    while (!stack_.empty()) {
      Frame& frame = *stack_.back();
      std::optional<Listed> listed = next_listed(frame);
      if (!listed) {
        if (frame.listing) --open_count_;
        stack_.pop_back();
        continue;
      }
      WalkEntry entry;
      entry.path = join_path(frame.path, listed->name);
      entry.parts = frame.parts;
      entry.parts.push_back(listed->name);
      entry.kind = listed->kind;
      visit_(entry);
      if (entry.kind == EntryKind::Directory) enter(frame, listed->name, std::move(entry));
    }
  }

 private:
  FolderBelow view(const Frame& frame) const { return FolderBelow{frame.listing->folder(), frame.real_path, root_.denied}; }

  // Asked of the file system, never taken from the listing's entry type: a folder that can be
  // listed but not entered gives names whose metadata cannot be read, and those are neither.
  EntryKind kind_in(const Frame& frame, const std::string& name) const {
    return kind_of(type_below(view(frame), name, links_ == Links::follow ? LastLink::follow : LastLink::itself));
  }

  std::optional<Listed> next_listed(Frame& frame) {
    if (frame.listing) {
      ListedName listed;
      // The end, or a listing error: the rest of this folder is skipped.
      Result<bool> more = frame.listing->next(listed);
      if (!more || !*more) return std::nullopt;
      const EntryKind kind = kind_in(frame, listed.name);
      return Listed{std::move(listed.name), kind};
    }
    if (frame.next >= frame.read_ahead.size()) return std::nullopt;
    return std::move(frame.read_ahead[frame.next++]);
  }

  void read_ahead_and_close(Frame& frame) {
    std::vector<Listed> rest;
    while (std::optional<Listed> listed = next_listed(frame)) rest.push_back(std::move(*listed));
    frame.listing.reset();
    frame.read_ahead = std::move(rest);
    frame.next = 0;
  }

  void make_room() {
    if (open_count_ + 1 < kMaxOpenFolders) return;  // the root the caller holds is one
    for (auto& frame : stack_) {
      if (frame->listing) {
        read_ahead_and_close(*frame);
        --open_count_;
        return;
      }
    }
  }

  // A folder closed early, entered again from the root name by name; only the same folder will
  // do, so a folder swapped meanwhile is skipped like one that cannot be opened.
  Result<HeldFolder> reopen(const Frame& frame) const {
    Result<HeldFolder> folder = hold_again(root_, OpenMode::location);
    for (const std::string& name : frame.parts) {
      if (!folder) break;
      folder = enter_below(*folder, name, OpenMode::location);
    }
    if (folder && id_of(folder->fd.get()) != frame.id) return os_failure("", ENOENT);
    return folder;
  }

  // Only real folders are entered: a link in a folder's place is not followed (the root is).
  void enter(Frame& parent, const std::string& name, WalkEntry entry) {
    make_room();
    Result<HeldFolder> folder = os_failure("", ENOENT);
    if (parent.listing) {
      folder = enter_below(view(parent), name, OpenMode::folder);
    } else if (Result<HeldFolder> again = reopen(parent)) {
      folder = enter_below(*again, name, OpenMode::folder);
    }
    if (!folder) return;  // cannot be opened: skipped, the walk goes on
    const std::optional<FolderId> id = id_of(folder->fd.get());
    if (!id) return;
    std::string real_path = folder->real_path;
    Result<FolderListing> listing = FolderListing::take(std::move(folder->fd), LeftOut{real_path, root_.denied});
    if (!listing) return;
    push(std::move(entry.path), std::move(entry.parts), std::move(real_path), *id, std::move(*listing));
  }

  void push(std::string path, std::vector<std::string> parts, std::string real_path, FolderId id,
            FolderListing listing) {
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->parts = std::move(parts);
    frame->real_path = std::move(real_path);
    frame->id = id;
    frame->listing.emplace(std::move(listing));
    stack_.push_back(std::move(frame));
    ++open_count_;
  }

  FolderBelow root_;
  Links links_;
  const std::function<void(const WalkEntry&)>& visit_;
  std::vector<std::unique_ptr<Frame>> stack_;
  size_t open_count_ = 0;
};

}  // namespace

void walk_tree(FolderBelow root, const std::string& root_text, Links links,
               const std::function<void(const WalkEntry&)>& visit) {
  TreeWalk(root, links, visit).run(root_text);
}

void walk_tree(const std::string& root, Links links, const DeniedPlaces& denied,
               const std::function<void(const WalkEntry&)>& visit) {
  if (!os_path(root)) return;
  // The root, judged as a whole: what stands there, and when it is a folder, held. Nothing else
  // of the judging walk is kept open.
  EntryType type = EntryType::missing;
  Result<HeldFolder> folder = os_failure("", ENOTDIR);
  {
    const WalkedPath walked = walk_as_given(root, PathEnd::follow, denied);
    if (walked.reached) type = walked.name.empty() ? EntryType::folder : child_type(walked.folder, walked.name);
    if (type == EntryType::folder) folder = hold_reached(walked, OpenMode::location, denied);
  }
  if (!folder) {
    visit(WalkEntry{root, {}, kind_of(type)});
    return;
  }
  walk_tree(*folder, root, links, visit);
}

}  // namespace velmora

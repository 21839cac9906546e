#include "compress/directory_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "compress/temp_paths.h"
#include "platform/files.h"

namespace velmora {
namespace {

// Folders held open at once; deeper ones make the oldest open folder read ahead and close.
constexpr size_t kMaxOpenFolders = 10;

struct Listed {
  std::string name;
};

struct Frame {
  std::string path;
  std::vector<std::string> parts;
  DIR* dir = nullptr;              // open while entries are read from the system
  std::vector<Listed> read_ahead;  // what was left when the folder was closed early
  size_t next = 0;

  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() {
    if (dir) ::closedir(dir);
  }
};

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryKind kind_of(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

// Asked of the file system, never taken from the listing's entry type: a folder that can be
// listed but not entered gives names whose metadata cannot be read, and those are neither.
EntryKind kind_at(const std::string& path, Links links) {
  struct stat info {};
  const int got = links == Links::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return got == 0 ? kind_of(info) : EntryKind::Other;
}

// A real folder, not a link to one: only those are entered.
bool is_folder_to_enter(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool next_listed(Frame& frame, Listed& out) {
  if (frame.dir) {
    for (;;) {
      const dirent* entry = ::readdir(frame.dir);
      if (!entry) return false;  // end, or a listing error: the rest of this folder is skipped
      if (is_dot_or_dotdot(entry->d_name)) continue;
      out = Listed{entry->d_name};
      return true;
    }
  }
  if (frame.next >= frame.read_ahead.size()) return false;
  out = std::move(frame.read_ahead[frame.next++]);
  return true;
}

void read_ahead_and_close(Frame& frame) {
  Listed listed;
  std::vector<Listed> rest;
  while (next_listed(frame, listed)) rest.push_back(std::move(listed));
  ::closedir(frame.dir);
  frame.dir = nullptr;
  frame.read_ahead = std::move(rest);
  frame.next = 0;
}

}  // namespace

void walk_tree(const std::string& root, Links links, const std::function<void(const WalkEntry&)>& visit) {
  if (!os_path(root)) return;
  WalkEntry root_entry{root, {}, kind_at(root, Links::follow)};
  visit(root_entry);
  if (root_entry.kind != EntryKind::Directory) return;

  std::vector<std::unique_ptr<Frame>> stack;
  size_t open_count = 0;
  auto open_folder = [&](std::string path, std::vector<std::string> parts) {
    if (open_count == kMaxOpenFolders) {
      for (auto& frame : stack) {
        if (frame->dir) {
          read_ahead_and_close(*frame);
          --open_count;
          break;
        }
      }
    }
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;  // cannot be opened: skipped, the walk goes on
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->parts = std::move(parts);
    frame->dir = dir;
    stack.push_back(std::move(frame));
    ++open_count;
  };

  open_folder(root, {});
  while (!stack.empty()) {
    Frame& frame = *stack.back();
    Listed listed;
    if (!next_listed(frame, listed)) {
      if (frame.dir) --open_count;
      stack.pop_back();
      continue;
    }
    WalkEntry entry;
    entry.path = join_path(frame.path, listed.name);
    entry.parts = frame.parts;
    entry.parts.push_back(listed.name);
    entry.kind = kind_at(entry.path, links);
    visit(entry);
    // Kinds taken without following links are already those of the entry itself.
    if (entry.kind == EntryKind::Directory && (links == Links::as_entries || is_folder_to_enter(entry.path))) {
      open_folder(std::move(entry.path), std::move(entry.parts));
    }
  }
}

}  // namespace velmora

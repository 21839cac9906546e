#pragma once
// The one file layer of the host: paths from outside become system paths here (a NUL byte
// would cut them), descriptors are owned, names inside a folder we own are opened without
// following links, and files that must never be seen half-written are written beside their
// place and renamed into it. All file work of host, compress, report and the shell's
// file-system service goes through this and the pieces beside it: platform/folder_listing.h
// (a folder's names), platform/file_copy.h (copying a file), platform/path_walk.h (what a
// path really names, for judging it before it is used) and platform/held_folder.h (what lies
// below a folder so judged).
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace velmora {

// Owns one descriptor; move-only; closes it once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up to an owner outside this class (a directory stream).
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  // Closes now; some file systems report a failed write only here.
  Status close();

 private:
  int fd_ = -1;
};

// The text as a system path. A NUL byte would cut it and name another file, and an empty text
// names none: both are refused as a missing file (ENOENT).
Result<const char*> os_path(const std::string& text);

enum class OpenMode {
  folder,    // a directory, to open names in it and to list it
  read,      // for reading; never blocks in open on a FIFO or a device
  location,  // a directory only as a place to open names in (O_PATH): one we may not list still leads further
};

// Whether a link standing at a path's last name is followed, or the name itself is meant.
enum class LastLink { follow, itself };

// A path the user chose: links in it are followed; with LastLink::itself, all but a link at
// its last name, which then cannot be opened (ELOOP, or ENOTDIR for a folder).
Result<Fd> open_path(const std::string& path, OpenMode mode, LastLink last = LastLink::follow);

// One name inside a folder, never through a link (O_NOFOLLOW | O_CLOEXEC). A name with "/",
// ".", ".." or nothing in it names no child (ENOENT). `folder` may be a descriptor the caller
// holds without owning it.
Result<Fd> open_child(int folder, std::string_view name, OpenMode mode);
inline Result<Fd> open_child(const Fd& folder, std::string_view name, OpenMode mode) {
  return open_child(folder.get(), name, mode);
}

// The same folder once more, for listing or opening names (a descriptor of any kind, O_PATH too).
Result<Fd> reopen_folder(int folder, OpenMode mode = OpenMode::folder);

// How a file is opened for writing. The permission bits of a created file are 0666 less the
// umask unless a caller gives others. Only a regular file is ever opened for writing: a FIFO,
// device or socket at the name gives kNotRegularFileText at once (a FIFO never waits for its
// reader), and is neither truncated nor written.
enum class WriteMode {
  truncate,  // created when missing, emptied when present
  append,    // created when missing; every write goes to the end
  create,    // created; a name already taken, even by a dangling link, fails (EEXIST)
};

// A path the user chose, for writing: links in it are followed.
Result<Fd> open_for_writing(const std::string& path, WriteMode mode);

// One name inside a folder, for writing, never through a link: a link at the name fails (ELOOP)
// and nothing is created through it.
Result<Fd> open_child_for_writing(int folder, std::string_view name, WriteMode mode, unsigned permissions = 0666);

// What stands at a name inside a folder: the name itself (a link is a link), or with
// LastLink::follow what a link there points at. Anything whose metadata cannot be read is missing.
enum class EntryType { missing, file, folder, link, other };
EntryType child_type(int folder, std::string_view name, LastLink last = LastLink::itself);
inline EntryType child_type(const Fd& folder, std::string_view name) { return child_type(folder.get(), name); }

// The same for a path the user chose; links before its last name are followed.
EntryType path_type(const std::string& path, LastLink last);

// A new folder inside a folder (EEXIST when the name is taken, a link included).
Status make_folder(int folder, std::string_view name);

// Moves a name to another folder or name, never replacing what stands at the new name (EEXIST).
Status rename_child(int from_folder, std::string_view from, int to_folder, std::string_view to);

// Removes a name that is no folder; a link is removed, not what it points at.
Status remove_child(int folder, std::string_view name);

// Splits "a/b/name" into "a/b" and "name" ("" and the text when there is no "/").
std::pair<std::string_view, std::string_view> split_last_name(std::string_view rel);

// `base` + "/" + `name`, without doubling a separator `base` already ends with; an empty base
// gives the name alone.
std::string join_path(std::string_view base, std::string_view name);

// Writes every byte, going on after short writes and interruptions. `fd` may be a descriptor
// the caller holds without owning it.
Status write_all(int fd, std::span<const uint8_t> bytes);
inline Status write_all(const Fd& file, std::span<const uint8_t> bytes) { return write_all(file.get(), bytes); }

// Writes a fresh hidden file beside `name`, created exclusively as
// ".<name cut at 200 bytes>.<six letters>.partial" (a name no output or listed file ever has),
// and renames it over `name`: `name` is always either the old file or the whole new one. A link
// standing at `name` is replaced, its target untouched. The fresh file is removed on failure.
Status replace_file(const Fd& folder, std::string_view name, std::span<const uint8_t> bytes);

// The whole file, regular files only: a folder gives EISDIR, a FIFO, device or socket
// kNotRegularFileText.
inline constexpr std::string_view kNotRegularFileText = "Not a regular file";
Status check_regular_file(int fd);
Result<uint64_t> regular_file_size(int fd);  // the same check, then the size it has now
Result<std::vector<uint8_t>> read_regular_file(const Fd& file);
Result<std::vector<uint8_t>> read_regular_file(int fd);  // a descriptor the caller owns

// The one read of the layer: what one read gives, at most the buffer's size and 0 only at the
// end of the file; an interrupted read is made again. Every reader of files reads through this.
Result<size_t> read_some(int fd, std::span<uint8_t> buffer);

// Reads until `buffer` is full or the file ends; gives the number of bytes read.
Result<size_t> read_up_to(const Fd& file, std::span<uint8_t> buffer);

// Moves the read position to `offset` bytes from the start.
Status seek_to(int fd, uint64_t offset);

// The folder and every missing ancestor (links in the path followed); an existing folder is
// success. Gives the folders this call made, outermost first.
Result<std::vector<std::string>> create_folder_tree(const std::string& path);

// Removes folders a call made (innermost first) when what they were made for failed.
void remove_created_folders(const std::vector<std::string>& created);

// The path without its last part ("x/" gives "x", "a" and "/" give ""): the folder a write
// of the path needs.
std::string parent_of(std::string_view path);

// Metadata with links followed; anything whose metadata cannot be read is neither.
bool is_directory(const std::string& path);

// Removes the tree below and including `path`; links inside are removed, not followed.
Status remove_tree(const std::string& path);

// A new folder private to the user (mode 0700), made exclusively inside `parent` under the
// first name of `next_name()` that is not taken; gives that name.
Result<std::string> create_private_folder(const Fd& parent, std::string (*next_name)());

}  // namespace velmora

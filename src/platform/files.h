#pragma once
// The one file layer of the host: paths from outside become system paths here (a NUL byte
// would cut them), descriptors are owned, names inside a folder we own are opened without
// following links, and files that must never be seen half-written are written beside their
// place and renamed into it. All file work of host, compress, report and the shell's
// file-system service goes through this.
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
  folder,  // a directory, to open names in it and to list it
  read,    // for reading; never blocks in open on a FIFO or a device
};

// A path the user chose: links in it are followed.
Result<Fd> open_path(const std::string& path, OpenMode mode);

// One name inside a folder, never through a link (O_NOFOLLOW | O_CLOEXEC). A name with "/",
// ".", ".." or nothing in it names no child (ENOENT).
Result<Fd> open_child(const Fd& folder, std::string_view name, OpenMode mode);

// The folder `rel` ("/" between names) below `root`, entered name by name without following a
// link; with `create`, missing folders are made. An empty `rel` is `root` itself.
Result<Fd> open_subfolder(const Fd& root, std::string_view rel, bool create);

// What stands at a name inside a folder, the name itself (a link is a link).
enum class EntryType { missing, file, folder, link, other };
EntryType child_type(const Fd& folder, std::string_view name);

// Splits "a/b/name" into "a/b" and "name" ("" and the text when there is no "/").
std::pair<std::string_view, std::string_view> split_last_name(std::string_view rel);

// Writes every byte, going on after short writes and interruptions.
Status write_all(const Fd& file, std::span<const uint8_t> bytes);

// Writes a fresh hidden file beside `name`, created exclusively as
// ".<name cut at 200 bytes>.<six letters>.partial" (a name no output or listed file ever has),
// and renames it over `name`: `name` is always either the old file or the whole new one. A link
// standing at `name` is replaced, its target untouched. The fresh file is removed on failure.
Status replace_file(const Fd& folder, std::string_view name, std::span<const uint8_t> bytes);

// The whole file, regular files only: a folder gives EISDIR, a FIFO, device or socket
// kNotRegularFileText.
inline constexpr std::string_view kNotRegularFileText = "Not a regular file";
Status check_regular_file(int fd);
Result<std::vector<uint8_t>> read_regular_file(const Fd& file);
Result<std::vector<uint8_t>> read_regular_file(int fd);  // a descriptor the caller owns

// Reads until `buffer` is full or the file ends; gives the number of bytes read.
Result<size_t> read_up_to(const Fd& file, std::span<uint8_t> buffer);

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

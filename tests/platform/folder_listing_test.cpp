// The one folder listing, on real folders with links, non-regular entries and unreadable ones.
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "compress/fixtures.h"
#include "compress/unprivileged.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Turns an optional type into a word so whole maps compare readably. nullopt becomes "untold", and
// "?" covers a value outside the listed enumerators.
std::string type_text(const std::optional<EntryType>& type) {
  if (!type) return "untold";
  switch (*type) {
    case EntryType::file: return "file";
    case EntryType::folder: return "folder";
    case EntryType::link: return "link";
    case EntryType::other: return "other";
    case EntryType::missing: return "missing";
  }
  return "?";
}

// Every name with its type as listed, and as the file system tells it about the name itself.
std::map<std::string, std::string> listed(FolderListing& listing) {
  std::map<std::string, std::string> names;
  ListedName entry;
  // A failed next ends the loop just as the end does, so an error shows up as names missing from
  // the map.
  for (Result<bool> more = listing.next(entry); more && *more; more = listing.next(entry)) {
    const std::optional<EntryType> asked = child_type(listing.folder(), entry.name);
    // The listed type is used where there is one; otherwise the type is the one child_type gives
    // for the name itself.
    names[entry.name] = type_text(entry.type ? entry.type : asked);
  }
  return names;
}

TEST(FolderListing, ListsEveryNameOnceWithWhatStandsThere) {
  fixtures::TempFolder tmp;
  fixtures::write_file(tmp / "photo.jpg", "x");
  fs::create_directories(tmp / "album/inner");
  fs::create_directory_symlink(tmp / "album", tmp / "to_album");
  fs::create_symlink(tmp / "nowhere", tmp / "dangling");
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  const std::map<std::string, std::string> expected = {{"photo.jpg", "file"}, {"album", "folder"},
                                                       {"to_album", "link"}, {"dangling", "link"},
                                                       {"pipe", "other"}};

  // From a descriptor the listing takes, and from one of any kind it leaves to the caller.
  Result<Fd> folder = open_path(tmp.path(), OpenMode::folder);
  ASSERT_TRUE(folder);
  // take consumes the descriptor; of, used below, borrows one.
  Result<FolderListing> taken = FolderListing::take(std::move(*folder));
  ASSERT_TRUE(taken);
  EXPECT_EQ(listed(*taken), expected);

  // A descriptor opened with O_PATH only, which the listing must still be able to list from.
  const Fd location(::open(tmp.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(location.valid());
  Result<FolderListing> again = FolderListing::of(location.get());
  ASSERT_TRUE(again);
  EXPECT_EQ(listed(*again), expected);
  EXPECT_EQ(child_type(location, "photo.jpg"), EntryType::file) << "the caller's descriptor stays open";

  Result<FolderListing> empty = FolderListing::of(open_path(tmp / "album/inner", OpenMode::location)->get());
  ASSERT_TRUE(empty);
  // The empty folder yields no names, so next reports the end at once.
  EXPECT_TRUE(listed(*empty).empty());
}

TEST(FolderListing, AFileIsNoFolderToList) {
  fixtures::TempFolder tmp;
  fixtures::write_file(tmp / "f", "x");
  Result<Fd> file = open_path(tmp / "f", OpenMode::read);
  ASSERT_TRUE(file);
  // A regular file gives ENOTDIR, and an Fd holding no descriptor gives EBADF.
  EXPECT_EQ(FolderListing::of(file->get()).os_code(), ENOTDIR);
  EXPECT_EQ(FolderListing::take(Fd()).os_code(), EBADF);
}

// Without the right to read a folder it cannot be listed; without the right to enter it, its
// names are listed but nothing more is known of them.
TEST(FolderListing, UnreadableFolders) {
  fixtures::TempFolder tmp;
  fixtures::write_file(tmp / "closed/a.jpg", "x");
  fixtures::write_file(tmp / "listable/b.jpg", "x");
  // closed can be entered but not read; listable can be read but not entered. others_exec on the
  // temporary folder lets the unprivileged process reach both.
  fs::permissions(tmp / "closed", fs::perms::owner_write | fs::perms::owner_exec);
  fs::permissions(tmp / "listable", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(tmp.path(), fs::perms::others_exec, fs::perm_options::add);
  const std::optional<std::string> seen = fixtures::run_unprivileged([&] {
    std::string text;
    Result<Fd> closed = open_path(tmp / "closed", OpenMode::location);
    // Opening closed as a location needs no read right; listing it gives EACCES.
    if (closed) text += "closed: " + std::to_string(FolderListing::of(closed->get()).os_code()) + "\n";
    Result<Fd> listable = open_path(tmp / "listable", OpenMode::folder);
    if (!listable) return text + "listable cannot be opened";
    Result<FolderListing> listing = FolderListing::take(std::move(*listable));
    if (!listing) return text + "listable cannot be listed";
    ListedName entry;
    for (Result<bool> more = listing->next(entry); more && *more; more = listing->next(entry)) {
      // Without the right to enter listable, child_type reports missing for each name listed.
      text += entry.name + ": " + (child_type(listing->folder(), entry.name) == EntryType::missing ? "unknown" : "known") + "\n";
    }
    return text;
  });
  // Full rights are restored before any skip, so the temporary folder can still be removed.
  fs::permissions(tmp / "closed", fs::perms::owner_all);
  fs::permissions(tmp / "listable", fs::perms::owner_all);
  // run_unprivileged gives nothing when root's rights cannot be dropped.
  if (!seen) GTEST_SKIP() << "the tests cannot drop root's rights here";
  EXPECT_EQ(*seen, "closed: " + std::to_string(EACCES) + "\nb.jpg: unknown\n");
}

}  // namespace
}  // namespace velmora

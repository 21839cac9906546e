// The file layer on real files in a temporary folder.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bounded_call.h"
#include "folder_snapshot.h"
#include "platform/os_error.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, made by mkdtemp (which fills in the six
// X's), and removed with everything in it when the Sandbox ends. Construction throws if mkdtemp
// fails, so no test runs without its own folder.
struct Sandbox {
  fs::path root;
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "velmora-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    root = pattern;
  }
  ~Sandbox() { fs::remove_all(root); }
  // The result keeps a trailing slash or a doubled slash just as written, so box / "t//u/" is the
  // sandbox path followed by "/t//u/". The folder-tree cases compare against these exact
  // spellings.
  std::string operator/(const std::string& rel) const { return (root / rel).string(); }
};

// Opens in binary mode and replaces whatever the file held with the text.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// A view of the string's own bytes, not a copy. It is valid only while the string lives; the
// temporary substr passed to it in the writer thread lasts until the end of that full expression,
// which covers the write_all call.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
// Counts the folder's direct entries without going into subfolders. A leftover temporary file
// shows up as one more.
size_t entry_count(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The empty text and texts holding a NUL, in the middle or at the very end, cannot be passed as a
// C path. Each is refused with ENOENT and the standard text for that code, while a plain path
// comes back as the same characters.
TEST(OsPath, RefusesNulAndEmptyTextsAsMissingFiles) {
  // The explicit lengths keep the NUL bytes; the constructor taking only a literal would stop at
  // the first one.
  const std::string cases[] = {"", std::string("a\0b", 3), std::string("/tmp/x\0", 7)};
  for (const std::string& text : cases) {
    Result<const char*> path = os_path(text);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.os_code(), ENOENT);
    EXPECT_EQ(path.error(), os_error_text(ENOENT));
  }
  EXPECT_STREQ(*os_path("/tmp/x"), "/tmp/x");
}

// Each case gives a path, the errno expected (0 for success), and the folders create_folder_tree
// reports as made, outermost first and spelled as prefixes of the given text. For example, "t//u/"
// reports "t/" and then "t//u". A folder that already exists reports nothing. A file at the path
// itself gives EEXIST; a file among its parents gives ENOTDIR at any depth.
TEST(CreateFolderTree, EdgePaths) {
  Sandbox box;
  write(box.root / "file", "x");
  fs::create_directory(box.root / "have");
  struct Case {
    std::string path;
    int os_code;  // 0: success
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {box / "have", 0, {}},
      {box / "have/", 0, {}},
      {box / "a/b/c", 0, {box / "a", box / "a/b", box / "a/b/c"}},
      {box / "t//u/", 0, {box / "t/", box / "t//u"}},
      {box / "d1/d2/.", 0, {box / "d1", box / "d1/d2"}},
      {box / "file", EEXIST, {}},
      {box / "file/inner", ENOTDIR, {}},
      {box / "file/inner/deeper", ENOTDIR, {}},
      {"", ENOENT, {}},
      {box / "n" + std::string(1, '\0') + "x", ENOENT, {}},
  };
  for (const Case& c : cases) {
    auto made = create_folder_tree(c.path);
    if (c.os_code == 0) {
      ASSERT_TRUE(made) << c.path << ": " << made.error();
      EXPECT_TRUE(fs::is_directory(c.path)) << c.path;
      // For "d1/d2/." the final "." names d1/d2 itself, so only two folders are reported.
      EXPECT_EQ(*made, c.made) << c.path;
    } else {
      ASSERT_FALSE(made) << c.path;
      EXPECT_EQ(made.os_code(), c.os_code) << c.path;
    }
  }
  // The text with a NUL is refused whole, so no folder is made under the part before the NUL.
  EXPECT_FALSE(fs::exists(box.root / "n"));
}

// The list create_folder_tree returns is what remove_created_folders takes back. Removing the
// three reported levels leaves the sandbox with no entries at all.
TEST(CreateFolderTree, GivesTheFoldersItMadeSoAFailedWriteCanTakeThemBack) {
  Sandbox box;
  auto made = create_folder_tree(box / "a/b/c");
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, (std::vector<std::string>{box / "a", box / "a/b", box / "a/b/c"}));
  remove_created_folders(*made);
  EXPECT_EQ(entry_count(box.root), 0u);
}

// Each case first sets up what stands at the name: nothing, an older longer file, a symbolic link
// or a hard link to outside.txt, the FIFO, or a name of 255 bytes. After the replace, the name is
// its own file holding "new", and outside.txt still holds "keep". So the link was replaced rather
// than followed, and the hard link's shared file was not written through.
TEST(ReplaceFile, WritesBesideAndRenamesOverWhateverStandsThere) {
  Sandbox box;
  write(box.root / "outside.txt", "keep");
  // The "pipe" case's make does nothing because this FIFO already stands at that name.
  ASSERT_EQ(::mkfifo((box.root / "pipe").c_str(), 0600), 0);
  Result<Fd> folder = open_path(box.root.string(), OpenMode::folder);
  ASSERT_TRUE(folder);
  const struct {
    std::string name;
    // A plain function pointer, so each lambda captures nothing and receives the sandbox root
    // instead.
    void (*make)(const fs::path& box);
  } cases[] = {
      {"plain", [](const fs::path&) {}},
      {"old", [](const fs::path& b) { write(b / "old", std::string(5000, 'x')); }},
      {"link", [](const fs::path& b) { fs::create_symlink(b / "outside.txt", b / "link"); }},
      {"hard", [](const fs::path& b) { fs::create_hard_link(b / "outside.txt", b / "hard"); }},
      {"pipe", [](const fs::path&) {}},
      // A name at the system's limit still gets a fresh name beside it.
      {std::string(255, 'n'), [](const fs::path&) {}},
  };
  for (const auto& c : cases) {
    c.make(box.root);
    ASSERT_TRUE(replace_file(*folder, c.name, bytes_of("new"))) << c.name;
    EXPECT_FALSE(fs::is_symlink(box.root / c.name)) << c.name;
    EXPECT_EQ(read(box.root / c.name), "new") << c.name;
    EXPECT_EQ(read(box.root / "outside.txt"), "keep") << c.name;
  }
  // Six case names plus outside.txt make 7; any fresh file left beside a name would make it more.
  EXPECT_EQ(entry_count(box.root), 7u);  // the six names and outside.txt: no fresh file left
}

// Replacing a non-empty folder fails with EISDIR, and "busy" stays the only entry, so nothing
// written beside it remains. The names "", ".", "..", and "a/b" are refused with ENOENT.
TEST(ReplaceFile, AFailureLeavesTheOldEntryAndNoFreshFile) {
  Sandbox box;
  fs::create_directories(box.root / "busy/inner");
  Result<Fd> folder = open_path(box.root.string(), OpenMode::folder);
  ASSERT_TRUE(folder);
  Status failed = replace_file(*folder, "busy", bytes_of("x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.os_code(), EISDIR);
  EXPECT_EQ(entry_count(box.root), 1u);
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_EQ(replace_file(*folder, bad, bytes_of("x")).os_code(), ENOENT) << bad;
}

// No writer ever opens the FIFO, so this test finishes only if neither opening it with
// OpenMode::read nor reading it waits for one. The FIFO gets the layer's own text, the folder gets
// EISDIR, and the regular file gives its bytes.
TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  Sandbox box;
  ASSERT_EQ(::mkfifo((box.root / "pipe").c_str(), 0600), 0);
  write(box.root / "f", "abc");
  Result<Fd> pipe = open_path(box / "pipe", OpenMode::read);
  ASSERT_TRUE(pipe);
  EXPECT_EQ(read_regular_file(*pipe).error(), kNotRegularFileText);
  Result<Fd> folder = open_path(box.root.string(), OpenMode::read);
  ASSERT_TRUE(folder);
  EXPECT_EQ(read_regular_file(*folder).os_code(), EISDIR);
  Result<Fd> file = open_path(box / "f", OpenMode::read);
  ASSERT_TRUE(file);
  auto bytes = read_regular_file(*file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
}

// A predictable name in a shared folder may already be taken by someone else: the folder is
// made exclusively under the next name, private to the user, and what was there stays.
TEST(CreatePrivateFolder, TakesAFreshNameWhenTheFirstIsTaken) {
  Sandbox box;
  fs::create_directories(box.root / "elsewhere");
  const struct {
    const char* name;
    void (*occupy)(const fs::path& taken, const fs::path& elsewhere);
  } cases[] = {
      {"folder", [](const fs::path& taken, const fs::path&) { fs::create_directory(taken); }},
      {"link to a folder", [](const fs::path& taken, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, taken); }},
      {"file", [](const fs::path& taken, const fs::path&) { write(taken, "x"); }},
  };
  // Static, so the captureless generator below can count without a capture. Each call yields the
  // next name: base_0, then base_1.
  static int calls;
  for (const auto& c : cases) {
    // The shared folder is rebuilt for each case, so base_1 from an earlier case is not there to
    // be hit.
    fs::remove_all(box.root / "shared");
    fs::create_directories(box.root / "shared");
    // base_0 is occupied by a folder, a link to a folder, or a file. Whichever it is, creation
    // must move on to base_1.
    c.occupy(box.root / "shared/base_0", box.root / "elsewhere");
    const auto before_taken = fs::symlink_status(box.root / "shared/base_0").type();
    Result<Fd> shared = open_path(box / "shared", OpenMode::folder);
    ASSERT_TRUE(shared);
    calls = 0;
    Result<std::string> made = create_private_folder(*shared, [] { return "base_" + std::to_string(calls++); });
    ASSERT_TRUE(made) << c.name << ": " << made.error();
    EXPECT_EQ(*made, "base_1") << c.name;
    struct stat info {};
    // lstat, not stat, so a link standing at base_1 would fail the S_ISDIR check instead of
    // passing as its target.
    ASSERT_EQ(::lstat((box.root / "shared/base_1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
    EXPECT_EQ(fs::symlink_status(box.root / "shared/base_0").type(), before_taken) << c.name;
    // An empty elsewhere shows that the link at base_0 was not followed into.
    EXPECT_EQ(entry_count(box.root / "elsewhere"), 0u) << c.name;
  }
}

// A pipe hands over what its writer wrote so far: one read may give less than asked, and the
// readers go on until the buffer is full or the writer is done.
TEST(ReadLoop, GoesOnAfterShortReads) {
  // Each piece size sends the same 150000 bytes in writes of 1, 3, 4096, or 70000 bytes. A read
  // can therefore meet any split of the data.
  for (const size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{70000}}) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Fd reader(ends[0]);
    std::string sent;
    // Letters a to w repeating, so a piece read twice or out of place changes the text.
    for (size_t i = 0; i < 150000; ++i) sent.push_back(static_cast<char>('a' + i % 23));
    // out is owned by the thread's callable. The final empty read at the end of this loop relies
    // on the write end being closed once that callable is gone after the writer returns.
    std::thread writer([&, out = Fd(ends[1])] {
      for (size_t at = 0; at < sent.size(); at += piece) {
        if (!write_all(out, bytes_of(sent.substr(at, piece)))) return;
      }
    });
    std::vector<uint8_t> first(10);
    // A single read_some may return fewer bytes than the 10 asked for, but at least one while the
    // writer is still sending.
    Result<size_t> some = read_some(reader.get(), first);
    ASSERT_TRUE(some) << piece;
    EXPECT_GE(*some, 1u) << piece;
    EXPECT_LE(*some, first.size()) << piece;
    // 100 bytes more than will ever come, so read_up_to can stop only at the end of the data. have
    // must equal 150000 minus *some.
    std::vector<uint8_t> rest(sent.size() + 100);
    Result<size_t> have = read_up_to(reader, rest);
    // Joined before checking, so the writer has finished and released the write end.
    writer.join();
    ASSERT_TRUE(have) << piece;
    EXPECT_EQ(std::string(first.begin(), first.begin() + static_cast<long>(*some)) +
                  std::string(rest.begin(), rest.begin() + static_cast<long>(*have)),
              sent)
        << piece;
    // With all data read and the write end closed, read_some reports 0.
    Result<size_t> end = read_some(reader.get(), first);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 0u) << "the end of the file is the only empty read";
  }
  // Even with nothing to read, a bad descriptor is reported as EBADF.
  EXPECT_EQ(read_some(-1, std::span<uint8_t>()).os_code(), EBADF);
}

// An empty file reads as an empty vector. Sizes above 64 KiB, one a multiple of it (65536) and one
// not (300001), come back whole. i * 131 cast to char varies the bytes.
TEST(ReadRegularFile, ReadsFilesOfEverySizeWhole) {
  Sandbox box;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{300001}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131);
    write(box.root / "f", bytes);
    Result<Fd> file = open_path(box / "f", OpenMode::read);
    ASSERT_TRUE(file);
    Result<std::vector<uint8_t>> read_back = read_regular_file(*file);
    ASSERT_TRUE(read_back) << size;
    EXPECT_EQ(std::string(read_back->begin(), read_back->end()), bytes) << size;
  }
}

// What each way of opening for writing does with what already stands at the name.
TEST(OpenForWriting, EachModeWithWhatStandsThere) {
  const char* kNothing = "nothing";
  struct Case {
    const char* standing;  // "nothing", "file", "link", "dangling", "folder"
    WriteMode mode;
    int child_code;        // open_child_for_writing: 0 or the errno
    std::string child_content;  // what the name or the link's target then holds
    int path_code;         // open_for_writing, links followed
    std::string path_content;
  };
  const Case cases[] = {
      {kNothing, WriteMode::truncate, 0, "new", 0, "new"},
      {kNothing, WriteMode::append, 0, "new", 0, "new"},
      {kNothing, WriteMode::create, 0, "new", 0, "new"},
      {"file", WriteMode::truncate, 0, "new", 0, "new"},
      {"file", WriteMode::append, 0, "oldnew", 0, "oldnew"},
      {"file", WriteMode::create, EEXIST, "old", EEXIST, "old"},
      {"link", WriteMode::truncate, ELOOP, "old", 0, "new"},
      {"link", WriteMode::append, ELOOP, "old", 0, "oldnew"},
      {"link", WriteMode::create, EEXIST, "old", EEXIST, "old"},
      {"dangling", WriteMode::truncate, ELOOP, "", 0, "new"},
      {"dangling", WriteMode::append, ELOOP, "", 0, "new"},
      {"dangling", WriteMode::create, EEXIST, "", EEXIST, ""},
      {"folder", WriteMode::truncate, EISDIR, "", EISDIR, ""},
      {"folder", WriteMode::append, EISDIR, "", EISDIR, ""},
      {"folder", WriteMode::create, EEXIST, "", EEXIST, ""},
  };
  for (const Case& c : cases) {
    for (const bool by_path : {false, true}) {
      // A new sandbox for every case and each way of opening, so no file from one run meets the
      // next.
      Sandbox box;
      const std::string standing = c.standing;
      const fs::path name = box.root / "name", target = box.root / "target";
      if (standing == "file") write(name, "old");
      if (standing == "link") write(target, "old");
      if (standing == "link" || standing == "dangling") fs::create_symlink(target, name);
      if (standing == "folder") fs::create_directory(name);
      Result<Fd> folder = open_path(box.root.string(), OpenMode::location);
      ASSERT_TRUE(folder);
      Result<Fd> file = by_path ? open_for_writing(name.string(), c.mode) : open_child_for_writing(folder->get(), "name", c.mode);
      const int code = by_path ? c.path_code : c.child_code;
      const std::string& content = by_path ? c.path_content : c.child_content;
      const std::string label = standing + (by_path ? " by path" : " in folder") + " mode " + std::to_string(static_cast<int>(c.mode));
      // A success counts as code 0, so success and failure are compared alike.
      EXPECT_EQ(file ? 0 : file.os_code(), code) << label;
      if (file) {
        ASSERT_TRUE(write_all(*file, bytes_of("new"))) << label;
        ASSERT_TRUE(file->close()) << label;
      }
      // For links the content is checked at the target. An empty expected content together with a
      // missing target means the target was never created; for example, a dangling link with
      // truncate by path creates it holding "new".
      const fs::path holds = standing == "link" || standing == "dangling" ? target : name;
      EXPECT_EQ(fs::is_regular_file(holds) ? read(holds) : "", content) << label;
      // Whatever the mode, the link at the name stays a link.
      if (standing == "link" || standing == "dangling") EXPECT_TRUE(fs::is_symlink(name)) << label;
    }
  }
  Sandbox box;
  Result<Fd> folder = open_path(box.root.string(), OpenMode::folder);
  ASSERT_TRUE(folder);
  // The mode argument is honoured, so the new file is readable and writable by its owner only.
  ASSERT_TRUE(open_child_for_writing(folder->get(), "private", WriteMode::create, 0600));
  EXPECT_EQ(fs::status(box.root / "private").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The names "", ".", "..", and "a/b" are refused with ENOENT, as they are in replace_file.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_EQ(open_child_for_writing(folder->get(), bad, WriteMode::truncate).os_code(), ENOENT) << bad;
}

// Writing never waits on a FIFO (with or without its reader) and never writes a device or a
// socket: each open refuses at once, and what stands at the name stays as it was.
TEST(OpenForWriting, RefusesFifosDevicesAndSocketsAtOnce) {
  Sandbox box;
  ASSERT_EQ(::mkfifo((box.root / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((box.root / "read pipe").c_str(), 0600), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  const Fd socket_fd(listener);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = box / "socket";
  // address{} zeroes sun_path and copy adds no NUL, so the path must be strictly shorter than the
  // field to stay terminated.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("/dev/null", box.root / "to null");
  // This FIFO has a reader open, so a plain open for writing could succeed at once; it must still
  // be refused. "pipe" has no reader.
  const test_files::FifoReader reader(box / "read pipe");
  ASSERT_TRUE(reader.open());

  const struct {
    std::string folder, name;
    bool by_child;  // also opened as a name inside its folder (a link there is no file to write)
  } cases[] = {
      {box.root.string(), "pipe", true},    {box.root.string(), "read pipe", true},
      {box.root.string(), "socket", true},  {box.root.string(), "to null", false},
      {"/dev", "null", true},               {"/dev", "zero", true},
      {"/dev", "full", true},
  };
  const auto before = test_files::snapshot(box.root);
  for (const auto& c : cases) {
    for (const WriteMode mode : {WriteMode::truncate, WriteMode::append, WriteMode::create}) {
      for (const bool by_child : {false, true}) {
        if (by_child && !c.by_child) continue;
        const std::string label = c.folder + "/" + c.name + (by_child ? " in folder" : " by path") + " mode " +
                                  std::to_string(static_cast<int>(mode));
        // An empty result means the open did not come back in time, which is reported as blocked.
        auto opened = test_files::call_within_deadline(
            [&]() -> Result<Fd> {
              if (!by_child) return open_for_writing(join_path(c.folder, c.name), mode);
              Result<Fd> folder = open_path(c.folder, OpenMode::location);
              // take_error turns the folder's failure into a Result<Fd>.
              if (!folder) return folder.take_error();
              return open_child_for_writing(folder->get(), c.name, mode);
            },
            {box / "pipe"});
        if (!opened) {
          ADD_FAILURE() << label << ": blocked";
          continue;
        }
        EXPECT_FALSE(*opened) << label;
        if (*opened) continue;
        // In create mode the taken name is refused first with EEXIST. The other modes get the
        // layer's text with no errno.
        if (mode == WriteMode::create) {
          EXPECT_EQ(opened->os_code(), EEXIST) << label;
        } else {
          EXPECT_EQ(opened->error(), kNotRegularFileText) << label;
          EXPECT_EQ(opened->os_code(), 0) << label;
        }
      }
    }
  }
  // The snapshot covers only the sandbox; the /dev entries are not compared.
  EXPECT_EQ(test_files::snapshot(box.root), before);
}

// rename_child refuses a taken name, including a link, with EEXIST and leaves the old entry as it
// was. Renaming to a free name moves the file. remove_child removes the link and not its target,
// and a second removal finds nothing (ENOENT).
TEST(RenameChild, NeverReplacesAndRemoveChildRemovesTheLinkItself) {
  Sandbox box;
  write(box.root / "a", "a");
  write(box.root / "b", "b");
  write(box.root / "target", "t");
  fs::create_symlink(box.root / "target", box.root / "link");
  Result<Fd> folder = open_path(box.root.string(), OpenMode::location);
  ASSERT_TRUE(folder);
  EXPECT_EQ(rename_child(folder->get(), "a", folder->get(), "b").os_code(), EEXIST);
  EXPECT_EQ(rename_child(folder->get(), "a", folder->get(), "link").os_code(), EEXIST);
  EXPECT_EQ(read(box.root / "b"), "b");
  ASSERT_TRUE(rename_child(folder->get(), "a", folder->get(), "c"));
  EXPECT_EQ(read(box.root / "c"), "a");
  EXPECT_FALSE(fs::exists(box.root / "a"));
  ASSERT_TRUE(remove_child(folder->get(), "link"));
  EXPECT_FALSE(fs::is_symlink(box.root / "link"));
  EXPECT_EQ(read(box.root / "target"), "t");
  EXPECT_EQ(remove_child(folder->get(), "link").os_code(), ENOENT);
}

// Exactly one slash joins the two parts, and "/" is not doubled. An empty folder gives the name
// alone, and a slash inside the name is kept.
TEST(JoinPath, AddsOneSeparator) {
  EXPECT_EQ(join_path("/a", "b"), "/a/b");
  EXPECT_EQ(join_path("/a/", "b"), "/a/b");
  EXPECT_EQ(join_path("/", "b"), "/b");
  EXPECT_EQ(join_path("", "b"), "b");
  EXPECT_EQ(join_path("a", "b/c"), "a/b/c");
}

}  // namespace
}  // namespace velmora

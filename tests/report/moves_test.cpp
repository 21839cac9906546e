#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "report/moves.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

using testing::read_file;
using testing::snapshot;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

Entry entry(const std::string& path, const std::string& album = "") {
  return Entry{album.empty() ? path.substr(0, path.find('/')) : album, path, "f"};
}

std::vector<Entry> entries_of(std::initializer_list<const char*> paths) {
  std::vector<Entry> entries;
  for (const char* p : paths) entries.push_back(entry(p));
  return entries;
}

class MoveTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(originals); }

  void photo(const std::string& relative) { write_file(originals / relative, "photo " + relative); }
  bool exists(const std::string& relative) { return fs::exists(fs::symlink_status(originals / relative)); }
  std::string full(const std::string& relative) { return originals.string() + "/" + relative; }

  MoveResult move(const std::vector<Entry>& entries, bool dry_run = false, const FileOps& ops = system_file_ops()) {
    auto result = move_deleted(originals.string(), entries, dry_run, DeniedPlaces{}, ops);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : MoveResult{};
  }

  // The log's lines after its three header lines.
  std::vector<std::string> log_lines() {
    std::istringstream log(read_file(originals / "move-log.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
  }

  TempFolder sandbox;
  fs::path originals = sandbox / "originals";
};

TEST_F(MoveTest, MovesIntoDeletedUnderTheFirstFolder) {
  const struct {
    const char* disk;
    const char* entry;
    const char* destination;
  } cases[] = {
      {"Ceremony/IMG_1.jpg", "Ceremony/IMG_1", "Ceremony/deleted/IMG_1.jpg"},
      {"Ceremony/Sub/IMG_2.jpeg", "Ceremony/Sub/IMG_2", "Ceremony/deleted/Sub/IMG_2.jpeg"},
      {"IMG_3.jpg", "IMG_3", "deleted/IMG_3.jpg"},
      {"Party/IMG_1.jpg", "Party/IMG_1.jpg", "Party/deleted/IMG_1.jpg.jpg"},
      {"Party/IMG_5.jpg", "Party/IMG_5.CR2", "Party/deleted/IMG_5.CR2.jpg"},
      {"Party/IMG_6.JPG", "Party/IMG_6", "Party/deleted/IMG_6.JPG"},
      {"Party/A/B/IMG_7.jpg", "Party\\A\\B\\IMG_7", "deleted/Party/A/B/IMG_7.jpg"},
      {"Party/A/B/IMG_8.jpg", "Party/A\\B/IMG_8", "Party/deleted/A/B/IMG_8.jpg"},
  };
  std::vector<Entry> entries;
  for (const auto& c : cases) {
    photo(c.disk);
    entries.push_back(entry(c.entry));
  }
  const MoveResult result = move(entries);
  EXPECT_EQ(result.moved, std::size(cases));
  EXPECT_EQ(result.skipped, 0u);
  EXPECT_EQ(result.errors, 0u);
  EXPECT_FALSE(result.dry_run);
  EXPECT_EQ(result.log_path, full("move-log.txt"));

  std::vector<std::string> expected_log;
  for (const auto& c : cases) {
    EXPECT_FALSE(exists(c.disk)) << c.disk;
    EXPECT_EQ(read_file(originals / c.destination), std::string("photo ") + c.disk) << c.destination;
    expected_log.push_back("MOVED: " + full(c.disk) + " -> " + full(c.destination));
  }
  EXPECT_EQ(log_lines(), expected_log);
}

TEST_F(MoveTest, LogHeaderAndLineEnds) {
  photo("A/x.jpg");
  const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
  move(entries_of({"A/x", "A/missing"}));
  const uint64_t after = static_cast<uint64_t>(std::time(nullptr));

  const std::string log = read_file(originals / "move-log.txt");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(log, match,
                               std::regex("Brindle move-log \xE2\x80\x94 unixtime ([0-9]+)\n"
                                          "dry_run=false\n\n"
                                          "MOVED: [^\n]+ -> [^\n]+\n"
                                          "SKIP \\(not found\\): A/missing\n")))
      << log;
  const uint64_t stamp = std::stoull(match[1]);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

TEST_F(MoveTest, DryRunCountsAndTouchesNothing) {
  for (const char* p : {"Ceremony/IMG_1.jpg", "Ceremony/Sub/IMG_2.jpeg", "IMG_3.jpg", "Ceremony/IMG_9.jpg",
                        "Ceremony/deleted/IMG_9.jpg"}) {
    photo(p);
  }
  write_file(originals / "move-log.txt", "earlier log");
  const auto entries = entries_of({"Ceremony/IMG_1", "Ceremony/Sub/IMG_2", "IMG_3", "Ceremony/IMG_9", "Ceremony/nope"});
  const auto before = snapshot(originals);

  const MoveResult dry = move(entries, true);
  EXPECT_EQ(snapshot(originals), before);
  EXPECT_EQ(dry.moved, 3u);
  EXPECT_EQ(dry.skipped, 2u);
  EXPECT_EQ(dry.errors, 0u);
  EXPECT_TRUE(dry.dry_run);
  EXPECT_EQ(dry.log_path, std::nullopt);

  const MoveResult real = move(entries);
  EXPECT_EQ(real.moved, dry.moved);
  EXPECT_EQ(real.skipped, dry.skipped);
  EXPECT_NE(read_file(originals / "move-log.txt"), "earlier log");
}

TEST_F(MoveTest, SecondRunMovesNothingTwice) {
  photo("Ceremony/IMG_1.jpg");
  photo("Ceremony/Sub/IMG_2.jpeg");
  photo("Ceremony/IMG_4.jpg");
  photo("Ceremony/IMG_4.jpeg");
  const auto entries = entries_of({"Ceremony/IMG_1", "Ceremony/Sub/IMG_2", "Ceremony/IMG_4"});

  const MoveResult first = move(entries);
  EXPECT_EQ(first.moved, 3u);
  EXPECT_TRUE(exists("Ceremony/deleted/IMG_4.jpg"));
  EXPECT_TRUE(exists("Ceremony/IMG_4.jpeg"));

  const MoveResult second = move(entries);
  EXPECT_EQ(second.moved, 1u);  // the .jpeg twin is next in line
  EXPECT_EQ(second.skipped, 2u);
  EXPECT_TRUE(exists("Ceremony/deleted/IMG_4.jpeg"));
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "SKIP (not found): Ceremony/IMG_1",
                             "SKIP (not found): Ceremony/Sub/IMG_2",
                             "MOVED: " + full("Ceremony/IMG_4.jpeg") + " -> " + full("Ceremony/deleted/IMG_4.jpeg"),
                         }));

  const MoveResult third = move(entries);
  EXPECT_EQ(third.moved, 0u);
  EXPECT_EQ(third.skipped, entries.size());
}

TEST_F(MoveTest, FolderMadeByAnEarlierEntryIsSeenByALaterOne) {
  photo("A/y.jpg");
  const MoveResult result = move(entries_of({"A/deleted/y", "A/y", "A/deleted/y"}));
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_EQ(result.moved, 2u);
  EXPECT_TRUE(exists("A/deleted/deleted/y.jpg"));
}

TEST_F(MoveTest, NeverReplacesWhatIsAtTheDestination) {
  photo("A/file.jpg");
  photo("A/deleted/file.jpg");
  photo("A/folder.jpg");
  fs::create_directories(originals / "A/deleted/folder.jpg");
  photo("A/link.jpg");
  fs::create_symlink(sandbox / "nowhere", originals / "A/deleted/link.jpg");
  const auto before = snapshot(originals);

  const MoveResult result = move(entries_of({"A/file", "A/folder", "A/link"}));
  EXPECT_EQ(result.moved, 0u);
  EXPECT_EQ(result.skipped, 3u);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"SKIP (already moved): A/file", "SKIP (already moved): A/folder",
                                                   "SKIP (already moved): A/link"}));
  auto after = snapshot(originals);
  after.erase("move-log.txt");
  EXPECT_EQ(after, before);
}

TEST_F(MoveTest, FolderThatCannotBeMadeIsAnErrorAndTheRunGoesOn) {
  photo("A/x.jpg");
  write_file(originals / "A/deleted", "a file where the folder goes");
  photo("B/y.jpg");
  write_file(originals / "B/deleted/Sub", "a file where the folder goes");
  photo("B/Sub/z.jpg");
  photo("C/w.jpg");

  const MoveResult result = move(entries_of({"A/x", "B/Sub/z", "B/y", "C/w"}));
  EXPECT_EQ(result.errors, 2u);
  EXPECT_EQ(result.moved, 2u);
  EXPECT_TRUE(exists("A/x.jpg"));
  EXPECT_TRUE(exists("B/Sub/z.jpg"));
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "ERROR mkdir " + full("A/deleted") + ": File exists (os error 17)",
                             "ERROR mkdir " + full("B/deleted/Sub") + ": File exists (os error 17)",
                             "MOVED: " + full("B/y.jpg") + " -> " + full("B/deleted/y.jpg"),
                             "MOVED: " + full("C/w.jpg") + " -> " + full("C/deleted/w.jpg"),
                         }));
}

TEST_F(MoveTest, HostilePathsFindNothingAndChangeNothingOutside) {
  write_file(sandbox / "x.jpg", "outside x");
  write_file(sandbox / "passwd.jpg", "outside passwd");
  photo("A/x.jpg");
  photo("Ceremony/IMG_1.jpg");
  write_file(originals / ".jpg", "dot");
  write_file(originals / "C:/x.jpg", "drive look-alike");
  const std::vector<Entry> entries = entries_of({"", "../x", "/x", "C:/x", "A/../../x", ".", "Ceremony/", "A\\..\\..\\x",
                                                 "Ceremony/..", "Ceremony/."});
  std::vector<Entry> all = entries;
  all.push_back(entry((sandbox / "passwd").string()));
  const auto outside_before = snapshot(sandbox.path());

  auto preview = preview_move(originals.string(), all, DeniedPlaces{});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(preview->total_found, 0u);
  ASSERT_EQ(preview->missing.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(preview->missing[i], all[i].path);

  const MoveResult result = move(all);
  EXPECT_EQ(result.skipped, all.size());
  auto outside_after = snapshot(sandbox.path());
  outside_after.erase("originals/move-log.txt");
  EXPECT_EQ(outside_after, outside_before);
  for (const std::string& line : log_lines()) EXPECT_EQ(line.rfind("SKIP (not found): ", 0), 0u) << line;
}

TEST_F(MoveTest, LinksInsideTheFolderAreFollowedOnlyForThePhotoItself) {
  write_file(sandbox / "outside/photo.jpg", "outside photo");
  write_file(sandbox / "outside/IMG_2.jpg", "outside album photo");
  fs::create_directories(sandbox / "outside-bin");
  fs::create_directories(originals / "Ceremony");
  fs::create_symlink(sandbox / "outside/photo.jpg", originals / "Ceremony/LINK.jpg");
  fs::create_directory_symlink(sandbox / "outside", originals / "Linked");
  photo("Party/IMG_3.jpg");
  fs::create_directory_symlink(sandbox / "outside-bin", originals / "Party/deleted");
  const auto outside_before = snapshot(sandbox.path() / "outside");
  const auto entries = entries_of({"Ceremony/LINK", "Linked/IMG_2", "Party/IMG_3"});

  auto preview = preview_move(originals.string(), entries, DeniedPlaces{});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(preview->total_found, 2u);
  EXPECT_EQ(preview->missing, std::vector<std::string>{"Linked/IMG_2"});

  const MoveResult result = move(entries);
  EXPECT_EQ(result.moved, 1u);
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_EQ(result.errors, 1u);
  // The link itself moved; what it points to stayed where it was.
  EXPECT_EQ(fs::read_symlink(originals / "Ceremony/deleted/LINK.jpg"), sandbox / "outside/photo.jpg");
  EXPECT_EQ(snapshot(sandbox.path() / "outside"), outside_before);
  EXPECT_TRUE(fs::is_empty(sandbox / "outside-bin"));
  EXPECT_TRUE(exists("Party/IMG_3.jpg"));
}

TEST_F(MoveTest, EmptyListWritesTheHeaderOnly) {
  const MoveResult result = move({});
  EXPECT_EQ(result.moved + result.skipped + result.errors, 0u);
  EXPECT_TRUE(log_lines().empty());
  const std::string log = read_file(originals / "move-log.txt");
  EXPECT_EQ(log.substr(log.size() - 16), "\ndry_run=false\n\n");

  auto preview = preview_move(originals.string(), {}, DeniedPlaces{});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(move_preview_json(*preview), R"({"plan":[],"total_found":0,"missing":[]})");
}

TEST_F(MoveTest, FolderMustBeAnExistingFolder) {
  photo("file.jpg");
  fs::create_directory_symlink(originals, sandbox / "alias");
  for (const std::string& folder : {full("file.jpg"), full("missing"), std::string(""), std::string("a\0b", 3)}) {
    auto preview = preview_move(folder, entries_of({"file"}), DeniedPlaces{});
    ASSERT_FALSE(preview.ok());
    EXPECT_EQ(preview.error(), "Original folder not found.");
    auto result = move_deleted(folder, entries_of({"file"}), false, DeniedPlaces{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Original folder not found.");
  }
  // The chosen folder itself may be a link.
  auto preview = preview_move((sandbox / "alias").string(), entries_of({"file"}), DeniedPlaces{});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(preview->total_found, 1u);
}

TEST_F(MoveTest, PreviewCountsByAlbumInByteOrderAndMovesByPath) {
  for (const char* p : {"Ceremony/a.jpg", "Ceremony/b.jpg", "Ceremony/c.jpg", "x/d.jpg", "y/e.jpg", "z/f.jpg"}) photo(p);
  const std::vector<Entry> entries = {entry("Ceremony/a", "Portraits"), entry("Ceremony/b", "b"), entry("x/d", "B"),
                                      entry("y/e", "\xC3\x84"),        entry("z/f", "Portraits"), entry("Ceremony/c", "-"),
                                      entry("Ceremony/zz", "Portraits"), entry("Ceremony/a", "Portraits")};
  std::vector<Entry> with_empty = entries;
  photo("g.jpg");
  with_empty.push_back(Entry{"", "g", "g"});
  auto preview = preview_move(originals.string(), with_empty, DeniedPlaces{});
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ(move_preview_json(*preview),
            "{\"plan\":[{\"album\":\"\",\"count\":1},{\"album\":\"-\",\"count\":1},{\"album\":\"B\",\"count\":1},"
            "{\"album\":\"Portraits\",\"count\":3},{\"album\":\"b\",\"count\":1},{\"album\":\"\xC3\x84\",\"count\":1}],"
            "\"total_found\":8,\"missing\":[\"Ceremony/zz\"]}");

  move({entry("Ceremony/a", "Portraits")});
  EXPECT_TRUE(exists("Ceremony/deleted/a.jpg"));
  EXPECT_FALSE(exists("Portraits"));
}

TEST_F(MoveTest, LogThatCannotBeWrittenIsTheAnswerAndMovesStay) {
  photo("A/x.jpg");
  fs::create_directories(originals / "move-log.txt");
  auto result = move_deleted(originals.string(), entries_of({"A/x"}), false, DeniedPlaces{});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(exists("A/deleted/x.jpg"));
}

// A link or a hard link standing at the log's name is replaced by the new log; the file it
// led to keeps its content and the link target stays as it was.
TEST_F(MoveTest, LogIsNeverWrittenThroughALink) {
  const struct {
    const char* name;
    void (*make)(const fs::path& outside, const fs::path& log);
  } cases[] = {
      {"symbolic link", [](const fs::path& outside, const fs::path& log) { fs::create_symlink(outside, log); }},
      {"hard link", [](const fs::path& outside, const fs::path& log) { fs::create_hard_link(outside, log); }},
  };
  for (const auto& c : cases) {
    const fs::path outside = sandbox / "elsewhere.txt";
    fs::remove(originals / "move-log.txt");
    write_file(outside, "keep me");
    c.make(outside, originals / "move-log.txt");
    photo("A/x.jpg");
    move(entries_of({"A/x"}));
    EXPECT_EQ(read_file(outside), "keep me") << c.name;
    EXPECT_FALSE(fs::is_symlink(originals / "move-log.txt")) << c.name;
    EXPECT_EQ(fs::hard_link_count(outside), 1u) << c.name;
    EXPECT_EQ(log_lines(), std::vector<std::string>{"MOVED: " + full("A/x.jpg") + " -> " + full("A/deleted/x.jpg")})
        << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(originals), fs::directory_iterator()), 2) << c.name;  // A, log
    fs::remove_all(originals / "A");
  }
}

// A path holding a line break or another control character cannot add or split log lines.
TEST_F(MoveTest, ControlCharactersOfLoggedPathsAreEscaped) {
  photo("A/x\nMOVED: forged.jpg");
  const struct {
    std::string entry;
    std::string line;
  } cases[] = {
      {"A/y\nMOVED: forged", "SKIP (not found): A/y\\nMOVED: forged"},
      {"A/t\tab\r\x1b", "SKIP (not found): A/t\\tab\\r\\u{1b}"},
      {"A/nel\xC2\x85sep\xE2\x80\xA8", "SKIP (not found): A/nel\\u{85}sep\\u{2028}"},
      {"A/x\nMOVED: forged", "MOVED: " + full("A/x\\nMOVED: forged.jpg") + " -> " + full("A/deleted/x\\nMOVED: forged.jpg")},
  };
  for (const auto& c : cases) {
    move(entries_of({c.entry.c_str()}));
    EXPECT_EQ(log_lines(), std::vector<std::string>{c.line}) << c.entry;
  }
}

TEST_F(MoveTest, EarlierLogIsReplaced) {
  write_file(originals / "move-log.txt", std::string(5000, 'x'));
  move({});
  EXPECT_LT(read_file(originals / "move-log.txt").size(), 100u);
}

TEST_F(MoveTest, FolderTextEndingInASeparator) {
  photo("A/x.jpg");
  auto result = move_deleted(originals.string() + "/", entries_of({"A/x"}), false, DeniedPlaces{});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->log_path, full("move-log.txt"));
  EXPECT_EQ(log_lines(), std::vector<std::string>{"MOVED: " + full("A/x.jpg") + " -> " + full("A/deleted/x.jpg")});
}

// Rename refused by the seam: the copy takes over, and when the delete fails too both files stay.
class MoveFallbackTest : public MoveTest {
 protected:
  static Status refuse_rename(int, const std::string&, int, const std::string&) { return os_failure("", EXDEV); }
  static Status refuse_remove(int, const std::string&) { return os_failure("", EACCES); }
};

TEST_F(MoveFallbackTest, CopyKeepsTheBytesAndTheTimes) {
  std::string bytes(3 * (1 << 20) + 12345, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  write_file(originals / "A/x.jpg", bytes);
  fs::permissions(originals / "A/x.jpg", fs::perms(0640));
  const timespec old_times[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (originals / "A/x.jpg").c_str(), old_times, 0), 0);

  const MoveResult result = move(entries_of({"A/x"}), false, FileOps{refuse_rename, system_file_ops().remove});
  EXPECT_EQ(result.moved, 1u);
  EXPECT_FALSE(exists("A/x.jpg"));
  EXPECT_EQ(read_file(originals / "A/deleted/x.jpg"), bytes);
  struct stat info {};
  ASSERT_EQ(::stat((originals / "A/deleted/x.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"MOVED (copy): " + full("A/x.jpg") + " -> " + full("A/deleted/x.jpg")});
}

TEST_F(MoveFallbackTest, FailedDeleteLeavesBothAndLaterRunsSkip) {
  photo("A/x.jpg");
  const FileOps ops{refuse_rename, refuse_remove};
  const MoveResult result = move(entries_of({"A/x"}), false, ops);
  EXPECT_EQ(result.errors, 1u);
  EXPECT_EQ(read_file(originals / "A/x.jpg"), "photo A/x.jpg");
  EXPECT_EQ(read_file(originals / "A/deleted/x.jpg"), "photo A/x.jpg");
  EXPECT_EQ(log_lines(), std::vector<std::string>{"ERROR move A/x: Permission denied (os error 13)"});

  const MoveResult again = move(entries_of({"A/x"}));
  EXPECT_EQ(again.skipped, 1u);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"SKIP (already moved): A/x"});
}

TEST_F(MoveFallbackTest, DestinationAppearingMeanwhileIsKept) {
  photo("A/x.jpg");
  const fs::path destination = originals / "A/deleted/x.jpg";
  // Someone else's file shows up between the check and the move.
  const FileOps ops{[&](int, const std::string&, int, const std::string&) -> Status {
                      write_file(destination, "someone else's");
                      return os_failure("", EXDEV);
                    },
                    system_file_ops().remove};
  const MoveResult result = move(entries_of({"A/x"}), false, ops);
  EXPECT_EQ(result.errors, 1u);
  EXPECT_EQ(read_file(destination), "someone else's");
  EXPECT_EQ(read_file(originals / "A/x.jpg"), "photo A/x.jpg");
  EXPECT_EQ(log_lines(), std::vector<std::string>{"ERROR move A/x: File exists (os error 17)"});
}

}  // namespace
}  // namespace velmora::report

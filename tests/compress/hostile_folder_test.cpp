// Originals folders handed over by someone else: links, FIFOs, hard links and leftovers inside
// "__brindle_temp", folders that can be listed but not entered, and an empty folder text. Each
// case checks the answer and that nothing outside the folder changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command_calls.h"
#include "compress/scan.h"
#include "compress/temp_folder_commands.h"
#include "fixtures.h"
#include "folder_snapshot.h"
#include "platform/os_error.h"
#include "unprivileged.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test_files::snapshot;

struct Hostile {
  fixtures::TempFolder tmp;
  std::string originals = tmp / "originals";
  std::string temp = originals + "/__brindle_temp";
  std::string outside = tmp / "outside";

  Hostile() {
    fixtures::write_file(outside + "/private.txt", "private");
    fixtures::write_file(outside + "/secret.webp", "not ours");
    fs::create_directories(outside + "/dir");
    fixtures::write_jpeg(originals + "/A/x.jpg", 60, 40);
    fixtures::write_jpeg(originals + "/A/y.jpg", 60, 40);
    fs::create_directories(temp + "/A");
  }
  void link(const std::string& target, const std::string& rel) const { fs::create_symlink(target, temp + "/" + rel); }
};

Json job_args(const std::string& folder) {
  return Json{{"folder", folder}, {"thumbW", 20}, {"thumbQ", 74}, {"viewW", 50}, {"viewQ", 83}};
}

// Every listed file is the host's own: a regular file, and a complete WebP where it is one.
void expect_own_complete_files(const std::string& temp, const Json& relpaths, const std::string& label) {
  for (const auto& rel : relpaths) {
    const std::string path = temp + "/" + rel.get<std::string>();
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << label << ": " << path;
    if (path.ends_with(".webp")) EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(path)) << label << ": " << path;
  }
}

TEST(HostileTempFolder, TheJobNeverReadsOrWritesThroughWhatIsNotItsOwn) {
  struct Case {
    const char* name;
    std::function<void(const Hostile&)> build;
    std::string error;  // empty: the job succeeds
  };
  const Case cases[] = {
      {"index is a link", [](const Hostile& h) { h.link(h.outside + "/private.txt", "_dims.json"); }, ""},
      {"one thumbnail is a link", [](const Hostile& h) { h.link(h.outside + "/private.txt", "A/y_thumb.webp"); }, ""},
      {"both files are links to private files",
       [](const Hostile& h) {
         h.link(h.outside + "/private.txt", "A/x_thumb.webp");
         h.link(h.outside + "/secret.webp", "A/x_view.webp");
       },
       ""},
      {"a thumbnail is a FIFO beside a real view",
       [](const Hostile& h) {
         ASSERT_EQ(::mkfifo((h.temp + "/A/x_thumb.webp").c_str(), 0600), 0);
         fixtures::write_file(h.temp + "/A/x_view.webp", "whatever");
       },
       ""},
      {"a thumbnail is a hard link to an outside file",
       [](const Hostile& h) { fs::create_hard_link(h.outside + "/private.txt", h.temp + "/A/x_thumb.webp"); }, ""},
      {"an album folder is a link to an outside folder",
       [](const Hostile& h) {
         fixtures::write_jpeg(h.originals + "/B/z.jpg", 60, 40);
         h.link(h.outside + "/dir", "B");
       },
       os_error_text(ENOTDIR)},
      {"the temp folder itself is a link",
       [](const Hostile& h) {
         fs::remove_all(h.temp);
         fs::create_directory_symlink(h.outside + "/dir", h.temp);
       },
       os_error_text(ENOTDIR)},
  };
  for (const Case& c : cases) {
    Hostile h;
    c.build(h);
    const auto outside_before = snapshot(h.outside);
    const auto outcome = fixtures::call_command("compress_event", job_args(h.originals));
    EXPECT_EQ(snapshot(h.outside), outside_before) << c.name;
    EXPECT_EQ(fs::hard_link_count(h.outside + "/private.txt"), 1u) << c.name;
    if (!c.error.empty()) {
      EXPECT_FALSE(outcome.answer.ok) << c.name;
      EXPECT_EQ(outcome.answer.text, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.answer.ok) << c.name << ": " << outcome.answer.text;
    const Json answer = Json::parse(outcome.answer.text);
    EXPECT_EQ(answer["relpaths"], Json({"A/x_thumb.webp", "A/x_view.webp", "A/y_thumb.webp", "A/y_view.webp", "_dims.json"}))
        << c.name;
    expect_own_complete_files(h.temp, answer["relpaths"], c.name);
    EXPECT_EQ(Json::parse(fixtures::read_file(h.temp + "/_dims.json")).size(), 2u) << c.name;
  }
}

TEST(HostileTempFolder, TheCoverIsNeverWrittenThroughALink) {
  Hostile h;
  h.link(h.outside + "/private.txt", "cover.webp");
  const auto before = snapshot(h.outside);
  const auto outcome =
      fixtures::call_command("compress_cover", Json{{"folder", h.originals}, {"srcPath", h.originals + "/A/x.jpg"}});
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  EXPECT_EQ(snapshot(h.outside), before);
  EXPECT_FALSE(fs::is_symlink(h.temp + "/cover.webp"));
  EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(h.temp + "/cover.webp"));
}

TEST(HostileTempFolder, ListingShowsOnlyTheTempFoldersOwnFiles) {
  Hostile h;
  fixtures::write_file(h.temp + "/A/x_thumb.webp", "own");
  fixtures::write_file(h.temp + "/_dims.json", "{}");
  fixtures::write_file(h.outside + "/dir/q.webp", "outside");
  h.link(h.outside + "/secret.webp", "A/link.webp");
  h.link(h.outside + "/dir", "linked");
  // What a write cut off mid-file leaves: never listed, never counted, removed with the folder.
  fixtures::write_file(h.temp + "/A/.x_view.webp.k3j9za.partial", "half");
  const auto before = snapshot(h.outside);

  std::vector<std::string> listed = list_temp_previews(h.originals, DeniedPlaces{});
  std::sort(listed.begin(), listed.end());  // the walk does not sort
  EXPECT_EQ(listed, (std::vector<std::string>{"A/x_thumb.webp", "_dims.json"}));
  EXPECT_TRUE(delete_temp(h.originals, DeniedPlaces{}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(h.temp)));
  EXPECT_EQ(snapshot(h.outside), before);
}

TEST(HostileTempFolder, LeftoversOfACutOffWriteDoNotCountAsPresent) {
  Hostile h;
  fixtures::write_file(h.temp + "/A/.x_thumb.webp.k3j9za.partial", "half");
  fixtures::write_file(h.temp + "/A/.x_view.webp.a0b1c2.partial", "half");
  const auto outcome = fixtures::call_command("compress_event", job_args(h.originals));
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  expect_own_complete_files(h.temp, Json::parse(outcome.answer.text)["relpaths"], "leftovers");
  EXPECT_EQ(fixtures::read_file(h.temp + "/A/.x_thumb.webp.k3j9za.partial"), "half");
}

// A folder that can be listed but not entered: its names have no metadata to read, so they are
// neither files nor folders, for the scan and for the temp-folder listing.
TEST(HostileFolder, NamesWhoseMetadataCannotBeReadAreNeitherFilesNorFolders) {
  Hostile h;
  fixtures::write_jpeg(h.originals + "/Locked/a.jpg", 20, 20);
  fixtures::write_file(h.temp + "/Shut/p_thumb.webp", "x");
  fixtures::write_file(h.temp + "/A/x_thumb.webp", "x");
  for (const std::string& folder : {h.tmp.path(), h.originals, h.originals + "/A", h.temp, h.temp + "/A"})
    ::chmod(folder.c_str(), 0755);
  ::chmod((h.originals + "/Locked").c_str(), 0644);
  ::chmod((h.temp + "/Shut").c_str(), 0644);

  const auto seen = fixtures::run_unprivileged([&] {
    std::string out;
    for (const ImageItem& item : scan_images(h.originals, DeniedPlaces{})) out += item.rel + "\n";
    out += "--\n";
    for (const std::string& rel : list_temp_previews(h.originals, DeniedPlaces{})) out += rel + "\n";
    return out;
  });
  if (!seen) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(*seen, "A/x\nA/y\n--\nA/x_thumb.webp\n");
}

// An empty folder text names no folder: nothing relative to the working folder is touched.
TEST(HostileFolder, AnEmptyFolderTextNamesNoFolder) {
  fixtures::TempFolder cwd;
  fixtures::write_file(cwd / "__brindle_temp/keep.webp", "keep");
  fixtures::write_jpeg(cwd / "p.jpg", 20, 20);
  const fs::path previous = fs::current_path();
  fs::current_path(cwd.path());
  const auto before = snapshot(cwd.path());
  const std::string missing = os_error_text(ENOENT);
  const struct {
    const char* command;
    Json args;
    bool ok;
    std::string answer;
  } cases[] = {
      {"delete_temp", {{"folder", ""}}, true, "null"},
      {"list_temp_previews", {{"folder", ""}}, true, "[]"},
      {"scan_albums", {{"folder", ""}}, false, "Folder does not exist."},
      {"compress_event", job_args(""), false, "Folder does not exist."},
      {"compress_cover", {{"folder", ""}, {"srcPath", cwd / "p.jpg"}}, false, missing},
  };
  for (const auto& c : cases) {
    const auto outcome = fixtures::call_command(c.command, c.args);
    EXPECT_EQ(outcome.answer.ok, c.ok) << c.command;
    EXPECT_EQ(outcome.answer.text, c.answer) << c.command;
  }
  EXPECT_EQ(snapshot(cwd.path()), before);
  fs::current_path(previous);
}

}  // namespace
}  // namespace velmora

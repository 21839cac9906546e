#include "compress/compress_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "folder_snapshot.h"
#include "webp_checks.h"
#include "platform/os_error.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace fs = std::filesystem;

using webp_checks::Size;
using webp_checks::webp_file_size;

Json job_args(const std::string& folder, uint32_t thumb_w = 40, float thumb_q = 74, uint32_t view_w = 140,
              float view_q = 83) {
  return Json{{"folder", folder}, {"thumbW", thumb_w}, {"thumbQ", thumb_q}, {"viewW", view_w}, {"viewQ", view_q}};
}

fixtures::CallOutcome run_job(const Json& args) { return fixtures::call_command("compress_event", args); }

std::vector<std::string> event_payloads(const fixtures::CallOutcome& outcome) {
  std::vector<std::string> payloads;
  for (const auto& e : outcome.events) {
    EXPECT_EQ(e.event, "compress-progress");
    payloads.push_back(e.payload_text);
  }
  return payloads;
}

// Every file below the temp folder with its identity, to show what a run left alone.
std::map<std::string, fixtures::FileIdentity> temp_files(const std::string& folder) {
  std::map<std::string, fixtures::FileIdentity> files;
  const std::string temp = folder + "/__brindle_temp";
  for (const auto& entry : fs::recursive_directory_iterator(temp)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), temp).string()] = fixtures::file_identity(entry.path());
  }
  return files;
}

void backdate_temp_files(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder + "/__brindle_temp")) {
    if (entry.is_regular_file()) fixtures::backdate(entry.path());
  }
}

// Three photos: a landscape, a landscape stored turned (orientation 6), one narrower than both bounds.
void make_three_photos(const TempFolder& tmp) {
  fixtures::write_jpeg(tmp / "Ceremony/land.jpg", 600, 400);
  fixtures::write_jpeg(tmp / "Ceremony/turned.JPG", 600, 400, {.orientation = 6});
  fixtures::write_jpeg(tmp / "small.jpeg", 30, 20);
}

TEST(CompressJob, WritesUprightThumbnailsViewsIndexAndEvents) {
  TempFolder tmp;
  make_three_photos(tmp);

  const auto outcome = run_job(job_args(tmp.path()));
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  EXPECT_EQ(outcome.answer.text,
            R"({"relpaths":["Ceremony/land_thumb.webp","Ceremony/land_view.webp","Ceremony/turned_thumb.webp",)"
            R"("Ceremony/turned_view.webp","small_thumb.webp","small_view.webp","_dims.json"],"total":3})");
  EXPECT_THAT(event_payloads(outcome), ElementsAre(R"({"done":1,"total":3,"album":"Ceremony"})",
                                                   R"({"done":2,"total":3,"album":"Ceremony"})",
                                                   R"({"done":3,"total":3,"album":"Photos"})"));

  const std::string temp = tmp / "__brindle_temp";
  EXPECT_EQ(webp_file_size(temp + "/Ceremony/land_thumb.webp"), (Size{40, 27}));
  EXPECT_EQ(webp_file_size(temp + "/Ceremony/land_view.webp"), (Size{140, 93}));
  EXPECT_EQ(webp_file_size(temp + "/Ceremony/turned_thumb.webp"), (Size{40, 60}));
  EXPECT_EQ(webp_file_size(temp + "/Ceremony/turned_view.webp"), (Size{140, 210}));
  EXPECT_EQ(webp_file_size(temp + "/small_thumb.webp"), (Size{30, 20}));
  EXPECT_EQ(webp_file_size(temp + "/small_view.webp"), (Size{30, 20}));
  EXPECT_EQ(fixtures::read_file(temp + "/_dims.json"),
            R"({"Ceremony/land":[40,27],"Ceremony/turned":[40,60],"small":[30,20]})");
}

TEST(CompressJob, EmptyFolderGivesOnlyTheIndex) {
  TempFolder tmp;
  fs::create_directory(tmp / "empty");
  const auto outcome = run_job(job_args(tmp / "empty"));
  EXPECT_EQ(outcome.answer.text, R"({"relpaths":["_dims.json"],"total":0})");
  EXPECT_TRUE(outcome.events.empty());
  EXPECT_EQ(fixtures::read_file(tmp / "empty/__brindle_temp/_dims.json"), "{}");
}

// A folder that is not there is refused as the scan refuses it, and nothing is made: not the
// folder, not its temp folder, not an empty index that would be uploaded as the event's.
TEST(CompressJob, MissingFolderIsRefusedAndNothingIsMade) {
  struct Case {
    const char* name;
    std::function<std::string(const TempFolder&)> folder;  // sets the scene, gives the folder text
  };
  // An event's originals with the temp folder of a run that was cut off.
  const auto shoot = [](const std::string& root) {
    fixtures::write_jpeg(root + "/Ceremony/a.jpg", 64, 48);
    fixtures::write_file(root + "/__brindle_temp/Ceremony/a_thumb.webp", "thumb");
    fixtures::write_file(root + "/__brindle_temp/_dims.json", R"({"Ceremony/a":[40,30]})");
  };
  const std::vector<Case> cases = {
      {"never there", [](const TempFolder& t) { return t / "missing"; }},
      {"below a missing folder", [](const TempFolder& t) { return t / "missing/deeper"; }},
      {"removed", [&](const TempFolder& t) {
         shoot(t / "shoot");
         fs::remove_all(t / "shoot");
         return t / "shoot";
       }},
      {"renamed", [&](const TempFolder& t) {
         shoot(t / "shoot");
         fs::rename(t / "shoot", t / "shoot (moved)");
         return t / "shoot";
       }},
      {"a link to a folder that is gone", [&](const TempFolder& t) {
         shoot(t / "shoot");
         fs::create_directory_symlink(t / "shoot", t / "link");
         fs::rename(t / "shoot", t / "shoot (moved)");
         return t / "link";
       }},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    const std::string folder = c.folder(tmp);
    const auto before = test_files::snapshot(tmp.path());
    const auto outcome = run_job(job_args(folder));
    EXPECT_FALSE(outcome.answer.ok) << c.name;
    EXPECT_EQ(outcome.answer.text, "Folder does not exist.") << c.name;
    EXPECT_TRUE(outcome.events.empty()) << c.name;
    EXPECT_EQ(test_files::snapshot(tmp.path()), before) << c.name;
  }
}

TEST(CompressJob, FolderThatIsAFileAnswersTheSystemText) {
  TempFolder tmp;
  fixtures::write_file(tmp / "photo.jpg", "x");
  const auto outcome = run_job(job_args(tmp / "photo.jpg"));
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, os_error_text(ENOTDIR));
  EXPECT_EQ(fixtures::read_file(tmp / "photo.jpg"), "x");
  EXPECT_FALSE(fs::exists(tmp / "__brindle_temp"));
}

TEST(CompressJob, SecondRunKeepsEveryFileAndAnswersTheSame) {
  TempFolder tmp;
  make_three_photos(tmp);
  const auto first = run_job(job_args(tmp.path()));
  ASSERT_TRUE(first.answer.ok) << first.answer.text;
  const std::string dims = fixtures::read_file(tmp / "__brindle_temp/_dims.json");
  backdate_temp_files(tmp.path());
  auto before = temp_files(tmp.path());

  const auto second = run_job(job_args(tmp.path()));
  EXPECT_EQ(second.answer.text, first.answer.text);
  EXPECT_EQ(event_payloads(second), event_payloads(first));
  EXPECT_EQ(fixtures::read_file(tmp / "__brindle_temp/_dims.json"), dims);
  auto after = temp_files(tmp.path());
  before.erase("_dims.json");  // written whole on every run
  after.erase("_dims.json");
  EXPECT_EQ(after, before) << "a kept photo's files were written again";
}

TEST(CompressJob, OnlyOneOfThePairPresentMakesBothAnew) {
  for (const char* missing : {"_view.webp", "_thumb.webp"}) {
    TempFolder tmp;
    make_three_photos(tmp);
    ASSERT_TRUE(run_job(job_args(tmp.path())).answer.ok);
    const std::string stem = tmp / "__brindle_temp/Ceremony/turned";
    fs::remove(stem + missing);
    backdate_temp_files(tmp.path());
    const auto before = temp_files(tmp.path());

    const auto outcome = run_job(job_args(tmp.path()));
    ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
    const auto after = temp_files(tmp.path());
    for (const char* suffix : {"_thumb.webp", "_view.webp"}) {
      const std::string rel = std::string("Ceremony/turned") + suffix;
      EXPECT_TRUE(before.count(rel) == 0 || before.at(rel) != after.at(rel)) << rel << " without " << missing;
    }
    EXPECT_EQ(after.at("Ceremony/land_thumb.webp"), before.at("Ceremony/land_thumb.webp"));
    EXPECT_EQ(after.at("small_view.webp"), before.at("small_view.webp"));
    EXPECT_EQ(webp_file_size(stem + "_view.webp"), (Size{140, 210}));
  }
}

TEST(CompressJob, DamagedKeptThumbnailIsListedButHasNoIndexMember) {
  TempFolder tmp;
  make_three_photos(tmp);
  ASSERT_TRUE(run_job(job_args(tmp.path())).answer.ok);
  const std::string damaged = tmp / "__brindle_temp/Ceremony/land_thumb.webp";
  const std::string junk("RIFF\x10\0\0\0WEBPJUNK", 16);
  fixtures::write_file(damaged, junk);

  const auto outcome = run_job(job_args(tmp.path()));
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  EXPECT_THAT(outcome.answer.text, ::testing::HasSubstr(R"("Ceremony/land_thumb.webp","Ceremony/land_view.webp")"));
  EXPECT_EQ(outcome.events.size(), 3u);
  EXPECT_EQ(fixtures::read_file(tmp / "__brindle_temp/_dims.json"), R"({"Ceremony/turned":[40,60],"small":[30,20]})");
  EXPECT_EQ(fixtures::read_file(damaged), junk) << "kept as it is";
}

TEST(CompressJob, TwoPhotosSharingARelMakeOnePair) {
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "A/x.jpg", 80, 60);
  fixtures::write_jpeg(tmp / "A/x.jpeg", 60, 80);
  const auto outcome = run_job(job_args(tmp.path()));
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  EXPECT_EQ(outcome.answer.text,
            R"({"relpaths":["A/x_thumb.webp","A/x_view.webp","A/x_thumb.webp","A/x_view.webp","_dims.json"],"total":2})");
  EXPECT_EQ(outcome.events.size(), 2u);
  const Json dims = Json::parse(fixtures::read_file(tmp / "__brindle_temp/_dims.json"));
  ASSERT_EQ(dims.size(), 1u);
  // The second one found the first one's files and kept them.
  const Size thumb = webp_file_size(tmp / "__brindle_temp/A/x_thumb.webp");
  EXPECT_EQ(dims["A/x"], Json::array({thumb.width, thumb.height}));
}

TEST(CompressJob, ZeroWidthBoundGivesOnePixelThumbnails) {
  TempFolder tmp;
  make_three_photos(tmp);
  ASSERT_TRUE(run_job(job_args(tmp.path(), 0, 74, 0, 83)).answer.ok);
  EXPECT_EQ(fixtures::read_file(tmp / "__brindle_temp/_dims.json"),
            R"({"Ceremony/land":[1,1],"Ceremony/turned":[1,1],"small":[1,1]})");
  EXPECT_EQ(webp_file_size(tmp / "__brindle_temp/small_view.webp"), (Size{1, 1}));
}

TEST(CompressJob, FailureAtTheFifthPhotoKeepsTheFourBeforeAndResumesThere) {
  TempFolder tmp;
  for (int i = 1; i <= 6; ++i) fixtures::write_jpeg(tmp / ("Album/p" + std::to_string(i) + ".jpg"), 64, 48);
  const std::string broken = tmp / "Album/p5.jpg";
  fixtures::write_file(broken, std::string("\xff\xd8\xff\xe0 this is no JPEG data") + std::string(200, '\x55'));
  const std::string earlier_index = R"({"Album/p1":[1,1]})";
  fixtures::write_file(tmp / "__brindle_temp/_dims.json", earlier_index);

  const auto failed = run_job(job_args(tmp.path()));
  EXPECT_FALSE(failed.answer.ok);
  EXPECT_THAT(failed.answer.text, StartsWith(broken + ": Format error decoding Jpeg"));
  EXPECT_EQ(failed.events.size(), 4u);
  const std::string temp = tmp / "__brindle_temp/Album/";
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(fs::exists(temp + "p" + std::to_string(i) + "_thumb.webp")) << i;
    EXPECT_TRUE(fs::exists(temp + "p" + std::to_string(i) + "_view.webp")) << i;
  }
  for (const char* gone : {"p5_thumb.webp", "p5_view.webp", "p6_thumb.webp", "p6_view.webp"}) {
    EXPECT_FALSE(fs::exists(temp + gone)) << gone;
  }
  EXPECT_EQ(fixtures::read_file(tmp / "__brindle_temp/_dims.json"), earlier_index);

  // Repaired, the next run keeps the first four and makes the rest.
  fixtures::write_jpeg(broken, 64, 48);
  backdate_temp_files(tmp.path());
  const auto before = temp_files(tmp.path());
  const auto resumed = run_job(job_args(tmp.path()));
  ASSERT_TRUE(resumed.answer.ok) << resumed.answer.text;
  const auto after = temp_files(tmp.path());
  for (int i = 1; i <= 4; ++i) {
    const std::string rel = "Album/p" + std::to_string(i) + "_view.webp";
    EXPECT_EQ(after.at(rel), before.at(rel)) << rel;
  }
  EXPECT_TRUE(after.count("Album/p5_thumb.webp") && after.count("Album/p6_view.webp"));
  EXPECT_EQ(resumed.events.size(), 6u);
  EXPECT_EQ(Json::parse(fixtures::read_file(tmp / "__brindle_temp/_dims.json")).size(), 6u);
}

TEST(CompressJob, WriteFailuresAnswerTheWritersTextAndLeaveWhatWasWritten) {
  struct Case {
    const char* name;
    Json args;
    std::string text;
    bool thumb_stays;
  };
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "A/x.jpg", 64, 48);
  const std::vector<Case> cases = {
      {"thumbnail quality above 100", job_args(tmp.path(), 40, 101, 140, 83), "VP8_ENC_ERROR_INVALID_CONFIGURATION", false},
      {"view quality below 0", job_args(tmp.path(), 40, 74, 140, -1), "VP8_ENC_ERROR_INVALID_CONFIGURATION", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(tmp / "__brindle_temp");
    const auto outcome = run_job(c.args);
    EXPECT_FALSE(outcome.answer.ok) << c.name;
    EXPECT_EQ(outcome.answer.text, c.text) << c.name;
    EXPECT_EQ(fs::exists(tmp / "__brindle_temp/A/x_thumb.webp"), c.thumb_stays) << c.name;
    EXPECT_FALSE(fs::exists(tmp / "__brindle_temp/A/x_view.webp")) << c.name;
    EXPECT_FALSE(fs::exists(tmp / "__brindle_temp/_dims.json")) << c.name;
    EXPECT_TRUE(outcome.events.empty()) << c.name;
  }
}

TEST(CompressJob, ViewPathTakenByAFolderFailsAfterTheThumbnail) {
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "A/x.jpg", 64, 48);
  fs::create_directories(tmp / "__brindle_temp/A/x_view.webp");  // present, but the thumbnail is not
  const auto outcome = run_job(job_args(tmp.path()));
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, os_error_text(EISDIR));
  EXPECT_EQ(webp_file_size(tmp / "__brindle_temp/A/x_thumb.webp"), (Size{40, 30}));
}

TEST(CompressJob, IndexThatCannotBeWrittenFailsAfterAllPhotos) {
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "A/x.jpg", 64, 48);
  fs::create_directories(tmp / "__brindle_temp/_dims.json");
  const auto outcome = run_job(job_args(tmp.path()));
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, os_error_text(EISDIR));
  EXPECT_EQ(outcome.events.size(), 1u);
  EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(tmp / "__brindle_temp/A/x_view.webp"));
}

class ThrowingSink : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override {
    ++calls;
    throw std::runtime_error("no page");
  }
  int calls = 0;
};

TEST(CompressJob, FailedEmitsDoNotStopTheJob) {
  TempFolder tmp;
  make_three_photos(tmp);
  ThrowingSink sink;
  const Result<CompressResult> result =
      run_compress_job(CompressParams{tmp.path(), 40, 74, 140, 83}, sink);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->total, 3u);
  EXPECT_EQ(result->relpaths.size(), 7u);
  EXPECT_EQ(sink.calls, 3);
}

TEST(CompressEventCommand, ArgumentErrorsAreAnsweredFromTheWorkerAndStartNoJob) {
  TempFolder tmp;
  const std::string folder = tmp / "not yet there";
  auto with = [&](const char* key, Json value) {
    Json args = job_args(folder);
    args[key] = std::move(value);
    return args;
  };
  auto without = [&](const char* key) {
    Json args = job_args(folder);
    args.erase(key);
    return args;
  };
  struct Case {
    Json args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {with("thumbW", 400.5), "invalid args `thumbW` for command `compress_event`: invalid type: floating point `400.5`, expected u32"},
      {with("thumbW", -1), "invalid args `thumbW` for command `compress_event`: invalid value: integer `-1`, expected u32"},
      {with("thumbW", 4294967296), "invalid args `thumbW` for command `compress_event`: invalid value: integer `4294967296`, expected u32"},
      {with("thumbQ", "74"), "invalid args `thumbQ` for command `compress_event`: invalid type: string \"74\", expected f32"},
      {without("viewQ"), "invalid args `viewQ` for command `compress_event`: command compress_event missing required key viewQ"},
      {with("viewW", nullptr), "invalid args `viewW` for command `compress_event`: invalid type: null, expected u32"},
      {with("folder", 1), "invalid args `folder` for command `compress_event`: invalid type: integer `1`, expected a string"},
      {Json{{"folder", 1}}, "invalid args `folder` for command `compress_event`: invalid type: integer `1`, expected a string"},
      {Json(nullptr), "invalid args `folder` for command `compress_event`: command compress_event missing required key folder"},
  };
  for (const Case& c : cases) {
    const auto outcome = run_job(c.args);
    EXPECT_FALSE(outcome.answer.ok) << c.args.dump();
    EXPECT_EQ(outcome.answer.text, c.text) << c.args.dump();
    EXPECT_FALSE(outcome.answered_on_calling_thread) << c.args.dump();
    EXPECT_TRUE(outcome.events.empty());
  }
  EXPECT_FALSE(fs::exists(folder)) << "a job ran";
}

TEST(CompressEventCommand, IntegerQualityAndExtraMembersAreAccepted) {
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "x.jpg", 20, 10);
  Json args = Json{{"folder", tmp.path()}, {"thumbW", 400}, {"thumbQ", 74}, {"viewW", 1400}, {"viewQ", 83.5}, {"extra", true}};
  const auto outcome = run_job(args);
  EXPECT_TRUE(outcome.answer.ok) << outcome.answer.text;
  EXPECT_FALSE(outcome.answered_on_calling_thread);
  EXPECT_EQ(outcome.answer.text, R"({"relpaths":["x_thumb.webp","x_view.webp","_dims.json"],"total":1})");
}

}  // namespace
}  // namespace velmora

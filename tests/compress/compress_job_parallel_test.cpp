// Photos made several at a time: whatever the number in flight, the files, the events, the
// answer and what a failure leaves on disk are those of one photo after the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_calls.h"
#include "compress/compress_job.h"
#include "compress/memory_budget.h"
#include "compress/photo_makers.h"
#include "fixtures.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
using ::testing::StartsWith;
namespace fs = std::filesystem;

constexpr uint32_t kInFlight = 4;

CompressParams params_for(const std::string& folder) { return CompressParams{folder, 40, 74, 140, 83}; }

struct JobRun {
  Result<CompressResult> result = error("not run");
  std::vector<std::string> events;
};

JobRun run(const std::string& folder, uint32_t in_flight) {
  fixtures::RecordingSink sink;
  JobRun outcome;
  outcome.result = run_compress_job(params_for(folder), sink, in_flight);
  for (const auto& e : sink.events()) outcome.events.push_back(e.event + " " + e.payload_text);
  return outcome;
}

JobRun run(const std::string& folder, uint32_t in_flight, MemoryBudget& budget) {
  fixtures::RecordingSink sink;
  JobRun outcome;
  outcome.result = run_compress_job(params_for(folder), sink, in_flight, budget);
  for (const auto& e : sink.events()) outcome.events.push_back(e.event + " " + e.payload_text);
  return outcome;
}

// Every file below the temp folder with its bytes.
std::map<std::string, std::string> temp_contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::string temp = folder + "/__brindle_temp";
  for (const auto& entry : fs::recursive_directory_iterator(temp)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), temp).string()] = fixtures::read_file(entry.path());
  }
  return files;
}

// Twelve photos over two albums and the top folder: sizes above and below the bounds, every
// orientation that turns or mirrors, a grey one, and two sharing a rel.
void make_mixed_photos(const std::string& root) {
  const uint16_t orientations[] = {1, 6, 8, 3, 5, 2, 7, 4};
  for (int i = 0; i < 8; ++i) {
    const std::string album = i % 2 ? "Ceremony/" : "Reception/";
    fixtures::write_photo_like_jpeg(root + "/" + album + "p" + std::to_string(i) + ".jpg", 300 + 17 * i, 200 + 9 * i,
                                    {.orientation = orientations[i]}, static_cast<uint32_t>(i + 1));
  }
  fixtures::write_jpeg(root + "/small.jpg", 30, 20);
  fixtures::write_jpeg(root + "/grey.jpg", 160, 90, {.grey = true});
  fixtures::write_jpeg(root + "/Ceremony/pair.jpg", 90, 60);
  fixtures::write_jpeg(root + "/Ceremony/pair.jpeg", 60, 90);
}

TEST(CompressJobInParallel, SameFilesEventsAndAnswerAsOneAtATime) {
  TempFolder one, many;
  make_mixed_photos(one.path());
  make_mixed_photos(many.path());

  const JobRun sequential = run(one.path(), 1);
  const JobRun parallel = run(many.path(), kInFlight);
  ASSERT_TRUE(sequential.result) << sequential.result.error();
  ASSERT_TRUE(parallel.result) << parallel.result.error();
  EXPECT_EQ(parallel.result->relpaths, sequential.result->relpaths);
  EXPECT_EQ(parallel.result->total, 12u);
  EXPECT_EQ(parallel.events, sequential.events);
  ASSERT_EQ(parallel.events.size(), 12u);
  for (size_t i = 0; i < parallel.events.size(); ++i) {
    EXPECT_THAT(parallel.events[i], StartsWith("compress-progress {\"done\":" + std::to_string(i + 1) + ","));
  }
  const auto files = temp_contents(many.path());
  EXPECT_EQ(files, temp_contents(one.path()));
  EXPECT_EQ(files.size(), 23u);  // 11 pairs (the shared rel makes one) and the index
}

TEST(CompressJobInParallel, FailingPhotoInTheMiddleLeavesOnlyThePhotosBeforeIt) {
  TempFolder tmp;
  for (int i = 1; i <= 10; ++i) fixtures::write_jpeg(tmp / ("Album/p" + std::to_string(i) + ".jpg"), 64, 48);
  // Photos sort by rel in byte order: p1, p10, p2, ... p9. The first broken one in that order
  // is p4; p7 breaks too, later.
  const std::string broken = tmp / "Album/p4.jpg";
  for (const std::string& path : {broken, tmp / "Album/p7.jpg"}) {
    fixtures::write_file(path, std::string("\xff\xd8\xff\xe0 no JPEG data") + std::string(200, '\x55'));
  }

  const JobRun failed = run(tmp.path(), kInFlight);
  ASSERT_FALSE(failed.result);
  EXPECT_THAT(failed.result.error(), StartsWith(broken + ": Format error decoding Jpeg"));
  EXPECT_EQ(failed.events.size(), 4u);  // p1, p10, p2, p3
  std::vector<std::string> left;
  for (const auto& [name, bytes] : temp_contents(tmp.path())) left.push_back(name);
  EXPECT_THAT(left, ::testing::ElementsAre("Album/p10_thumb.webp", "Album/p10_view.webp", "Album/p1_thumb.webp",
                                           "Album/p1_view.webp", "Album/p2_thumb.webp", "Album/p2_view.webp",
                                           "Album/p3_thumb.webp", "Album/p3_view.webp"));
}

TEST(CompressJobInParallel, KeptPhotosStayAsTheyAreAmongNewOnes) {
  TempFolder tmp;
  make_mixed_photos(tmp.path());
  ASSERT_TRUE(run(tmp.path(), kInFlight).result);
  const auto complete = temp_contents(tmp.path());
  const std::string temp = tmp / "__brindle_temp/";
  // Three photos lose a file and are made again; the rest are kept untouched.
  for (const char* gone : {"Reception/p0_view.webp", "Ceremony/p3_thumb.webp", "grey_thumb.webp"}) {
    fs::remove(temp + gone);
  }
  fs::remove(temp + "_dims.json");
  std::map<std::string, fixtures::FileIdentity> before;
  for (const auto& [name, bytes] : complete) {
    if (fs::exists(temp + name)) {
      fixtures::backdate(temp + name);
      before[name] = fixtures::file_identity(temp + name);
    }
  }

  const JobRun again = run(tmp.path(), kInFlight);
  ASSERT_TRUE(again.result) << again.result.error();
  EXPECT_EQ(again.events.size(), 12u);
  EXPECT_EQ(temp_contents(tmp.path()), complete);
  for (const auto& [name, identity] : before) {
    const bool remade = name == "Reception/p0_thumb.webp" || name == "Ceremony/p3_view.webp" || name == "grey_view.webp";
    EXPECT_EQ(fixtures::file_identity(temp + name) == identity, !remade) << name;
  }
}

// The answer as text: the result's JSON or the error, with the originals folder's path left out.
std::string answer_of(const JobRun& run, const std::string& folder) {
  if (run.result) return compress_result_json(*run.result).dump();
  std::string text = run.result.error();
  if (text.rfind(folder, 0) == 0) text.replace(0, folder.size(), "<folder>");
  return "error: " + text;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Whatever the budget, from less than any photo needs up, the job gives the same files, events
// and answer (a failing photo's too, with nothing on disk from the photos after it), and what
// its photos reserve never exceeds the budget, or one photo's need while it is made alone.
TEST(CompressJobBudget, SameResultsForEveryBudgetAndNeverMoreReserved) {
  const auto mixed_and_broken = [](const std::string& root) {
    make_mixed_photos(root);
    fixtures::write_file(root + "/Ceremony/p2b.jpg", std::string("\xff\xd8\xff\xe0 no JPEG data") + std::string(200, '\x55'));
  };
  // What the largest photo asks for: a budget of that much makes one photo at a time.
  uint64_t one_photo = 0;
  {
    TempFolder probe;
    make_mixed_photos(probe.path());
    MemoryBudget ample(uint64_t{1} << 30);
    ASSERT_TRUE(run(probe.path(), kInFlight, ample).result);
    one_photo = ample.largest_need();
    // The largest photo is 419 x 263: its need covers at least its decoded samples.
    EXPECT_GE(one_photo, uint64_t{419} * 263 * 3);
    EXPECT_LE(ample.peak(), ample.limit());
  }
  for (const bool broken : {false, true}) {
    const auto make = [&](const std::string& root) { broken ? mixed_and_broken(root) : make_mixed_photos(root); };
    TempFolder reference;
    make(reference.path());
    const JobRun expected = run(reference.path(), 1);
    ASSERT_EQ(static_cast<bool>(expected.result), !broken);
    for (const uint64_t limit :
         {uint64_t{1}, one_photo / 2, one_photo, one_photo + one_photo / 2, 2 * one_photo, 3 * one_photo, 64 * kMiB}) {
      for (const uint32_t in_flight : {1u, kInFlight, 8u}) {
        TempFolder tmp;
        make(tmp.path());
        MemoryBudget budget(limit);
        const JobRun again = run(tmp.path(), in_flight, budget);
        const std::string context = std::string(broken ? "with a broken photo, " : "") + "budget " +
                                    std::to_string(limit) + ", " + std::to_string(in_flight) + " makers";
        EXPECT_EQ(answer_of(again, tmp.path()), answer_of(expected, reference.path())) << context;
        EXPECT_EQ(again.events, expected.events) << context;
        EXPECT_EQ(temp_contents(tmp.path()), temp_contents(reference.path())) << context;
        EXPECT_LE(budget.peak(), std::max(limit, budget.largest_need())) << context;
        // Photos after a failing one may or may not have been started when the job stopped.
        if (!broken) EXPECT_EQ(budget.largest_need(), one_photo) << context;
      }
    }
  }
}

// Photos before and after a large one, each a third of its size or less.
void make_photos_around_a_large_one(const std::string& root) {
  for (const std::string& name : {"A/p1.jpg", "A/p2.jpg", "A/p3.jpg", "A/p5.jpg", "A/p6.jpg", "A/p7.jpg"}) {
    fixtures::write_photo_like_jpeg(root + "/" + name, 300, 200, {}, 3);
  }
  fixtures::write_photo_like_jpeg(root + "/A/p4.jpg", 1800, 1200, {.orientation = 6}, 5);
}

// A photo that needs more than the whole budget is not refused: at its turn it waits until no
// other photo holds any of the budget, is made alone, and the photos after it follow; files,
// events and answer are those of an unlimited budget.
TEST(CompressJobBudget, APhotoLargerThanTheWholeBudgetIsMadeAloneAtItsTurn) {
  TempFolder reference;
  make_photos_around_a_large_one(reference.path());
  MemoryBudget unlimited(uint64_t{1} << 40);
  const JobRun expected = run(reference.path(), 1, unlimited);
  ASSERT_TRUE(expected.result) << expected.result.error();
  const uint64_t large_need = unlimited.largest_need();

  for (const uint32_t in_flight : {1u, kInFlight}) {
    TempFolder tmp;
    make_photos_around_a_large_one(tmp.path());
    // Room for several of the others at once, not for the large one.
    MemoryBudget budget(large_need / 2);
    const JobRun again = run(tmp.path(), in_flight, budget);
    ASSERT_TRUE(again.result) << in_flight << " makers: " << again.result.error();
    EXPECT_EQ(answer_of(again, tmp.path()), answer_of(expected, reference.path())) << in_flight;
    EXPECT_EQ(again.events, expected.events) << in_flight;
    EXPECT_EQ(temp_contents(tmp.path()), temp_contents(reference.path())) << in_flight;
    EXPECT_EQ(budget.largest_need(), large_need) << in_flight;
    // Had anything else been held beside it, the most ever reserved would be more than its need.
    EXPECT_EQ(budget.peak(), large_need) << in_flight;
  }
}

// Only the decoder's own limit refuses a photo: decoded pixels above 512 MiB, or more work
// than the rest of that allowance (a progressive file keeps every coefficient). Such a photo
// fails with its path and text at its turn, whatever the budget: the photos before it are
// made, none after it.
TEST(CompressJobBudget, PhotosBeyondTheDecodersOwnLimitStillFailAtTheirTurn) {
  const auto small = test_images::pattern_samples(64, 48, 3);
  struct Case {
    const char* name;
    test_images::Bytes bytes;
  };
  const std::vector<Case> cases = {
      // 13400 x 13400 x 3 bytes is just above 512 MiB.
      {"decoded size", test_images::with_jpeg_size(test_images::encode_jpeg(64, 48, 3, small), 13400, 13400)},
      // 12000 x 12000 decodes to 432 MB, but its coefficients take 864 MB more.
      {"progressive coefficients",
       test_images::with_jpeg_size(test_images::encode_jpeg(64, 48, 3, small, 100, true), 12000, 12000)},
  };
  for (const Case& c : cases) {
    for (const uint64_t limit : {kMiB, job_memory_budget(uint64_t{24} << 30)}) {
      for (const uint32_t in_flight : {1u, kInFlight}) {
        const std::string context = std::string(c.name) + ", budget " + std::to_string(limit) + ", " +
                                    std::to_string(in_flight) + " makers";
        TempFolder tmp;
        for (const std::string& name : {"A/p1.jpg", "A/p3.jpg"}) fixtures::write_jpeg(tmp / name, 64, 48);
        test_images::write_file(tmp / "A/p2.jpg", c.bytes);
        MemoryBudget budget(limit);
        const JobRun failed = run(tmp.path(), in_flight, budget);
        ASSERT_FALSE(failed.result) << context;
        EXPECT_EQ(failed.result.error(), tmp / "A/p2.jpg" + ": Memory limit exceeded") << context;
        EXPECT_EQ(failed.events.size(), 1u) << context;
        std::vector<std::string> left;
        for (const auto& [name, bytes] : temp_contents(tmp.path())) left.push_back(name);
        EXPECT_THAT(left, ::testing::ElementsAre("A/p1_thumb.webp", "A/p1_view.webp")) << context;
      }
    }
  }
}

TEST(JobMemoryBudget, OneAndAHalfGibibytesOrAQuarterOfTheMemory) {
  constexpr uint64_t GiB = uint64_t{1} << 30;
  EXPECT_EQ(job_memory_budget(24 * GiB), 3 * GiB / 2);
  EXPECT_EQ(job_memory_budget(6 * GiB), 3 * GiB / 2);
  EXPECT_EQ(job_memory_budget(4 * GiB), GiB);
  EXPECT_EQ(job_memory_budget(2 * GiB), GiB / 2);
  EXPECT_EQ(job_memory_budget(0), 3 * GiB / 2);  // the system does not say
}

TEST(PhotosInFlight, OnePerProcessorWithinAQuarterOfTheMemory) {
  struct Case {
    uint32_t processors;
    uint64_t memory, photo;
    uint32_t expected;
  };
  constexpr uint64_t GiB = uint64_t{1} << 30, MiB = uint64_t{1} << 20;
  const Case cases[] = {
      {8, 24 * GiB, 150 * MiB, 8}, {8, 2 * GiB, 150 * MiB, 3}, {1, 24 * GiB, 150 * MiB, 1},
      {16, 1 * GiB, 150 * MiB, 1}, {8, 0, 150 * MiB, 1},        {4, 24 * GiB, 0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(photos_in_flight(c.processors, c.memory, c.photo), c.expected)
        << c.processors << " processors, " << c.memory / MiB << " MiB";
  }
}

}  // namespace
}  // namespace velmora

// Photos made several at a time: whatever the number in flight, the files, the events, the
// answer and what a failure leaves on disk are those of one photo after the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_calls.h"
#include "compress/compress_job.h"
#include "compress/photo_makers.h"
#include "fixtures.h"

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

// An originals folder renamed while a job works in it, and another folder's link put in its
// place: the job goes on with the photos of the folder it started in, whatever the number of
// photos in flight, and never takes the other folder's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "command_calls.h"
#include "compress/compress_job.h"
#include "compress/scan.h"
#include "fixtures.h"
#include "folder_snapshot.h"
#include "webp_checks.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using webp_checks::Size;
using webp_checks::webp_file_size;

// Ten photos of 160x120 in "originals/B"; "other/B" holds two photos of the same names, 30x20.
struct TwoFolders {
  fixtures::TempFolder tmp;
  std::string originals = tmp / "originals", moved = tmp / "moved", other = tmp / "other";
  TwoFolders() {
    for (int i = 1; i <= 10; ++i) {
      fixtures::write_photo_like_jpeg(originals + "/B/p" + (i < 10 ? "0" : "") + std::to_string(i) + ".jpg", 160, 120, {},
                                      static_cast<uint32_t>(i));
    }
    for (const char* name : {"p09.jpg", "p10.jpg"}) fixtures::write_jpeg(other + "/B/" + name, 30, 20);
  }
  // The folder moves away and a link to the other one takes its name.
  void swap() const {
    fs::rename(originals, moved);
    fs::create_directory_symlink(other, originals);
  }
};

// Does something once, at the first progress event: the job is then past its start and its
// scan, with photos still to open.
class SwapAtFirstEvent : public fixtures::RecordingSink {
 public:
  explicit SwapAtFirstEvent(std::function<void()> swap) : swap_(std::move(swap)) {}
  void emit(const std::string& event, const std::string& payload_json) override {
    if (swap_) std::exchange(swap_, nullptr)();
    RecordingSink::emit(event, payload_json);
  }

 private:
  std::function<void()> swap_;
};

TEST(MovedFolder, AJobGoesOnWithItsOwnPhotos) {
  for (uint32_t in_flight : {1u, 4u}) {
    TwoFolders f;
    const auto other_before = test_files::snapshot(f.other);
    SwapAtFirstEvent sink([&] { f.swap(); });
    Result<CompressResult> result = run_compress_job(CompressParams{f.originals, 40, 74, 140, 83}, sink, in_flight);
    ASSERT_TRUE(result) << in_flight << ": " << result.error();
    EXPECT_EQ(result->total, 10u) << in_flight;
    EXPECT_EQ(result->relpaths.size(), 21u) << in_flight;
    EXPECT_EQ(sink.events().size(), 10u) << in_flight;
    // Every photo is the folder's own: the index and the files are of 160x120 photos.
    const Json dims = Json::parse(fixtures::read_file(f.moved + "/__brindle_temp/_dims.json"));
    EXPECT_EQ(dims.size(), 10u) << in_flight;
    for (const auto& [rel, size] : dims.items()) EXPECT_EQ(size, Json::array({40, 30})) << in_flight << " " << rel;
    for (const char* name : {"p09", "p10"}) {
      EXPECT_EQ(webp_file_size(f.moved + "/__brindle_temp/B/" + name + "_view.webp"), (Size{140, 105})) << in_flight;
    }
    EXPECT_EQ(test_files::snapshot(f.other), other_before) << in_flight << ": nothing read into or written in the other folder";
  }
}

// Held from the start, a folder renamed before it is scanned still gives its photos, and the
// folder that took its name gives none of its own.
TEST(MovedFolder, AScanOfAHeldFolderFindsItsOwnPhotos) {
  TwoFolders f;
  const DeniedPlaces none;
  Result<Fd> fd = open_path(f.originals, OpenMode::location);
  ASSERT_TRUE(fd);
  const HeldFolder held{std::move(*fd), fs::canonical(f.originals).string(), &none};
  f.swap();
  std::set<std::string> rels;
  for (const ImageItem& item : scan_images(held, f.originals)) rels.insert(item.rel);
  EXPECT_EQ(rels.size(), 10u);
  EXPECT_TRUE(rels.contains("B/p01"));
}

}  // namespace
}  // namespace velmora

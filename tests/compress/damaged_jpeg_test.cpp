// Damaged JPEG photos are refused, whatever their coding, by the job and by the cover commands;
// a photo that lacks only its end marker, or carries bytes a decoder merely warns about, is used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "host/json.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::JpegCoding;
using fixtures::TempFolder;

// A 320 x 240 photograph-like picture (noise everywhere, as in a real photo).
Bytes encode_photo(const JpegCoding& coding) {
  constexpr uint32_t kWidth = 320, kHeight = 240;
  std::minstd_rand noise(7);
  Bytes samples;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (uint32_t c = 0; c < 3; ++c) samples.push_back(static_cast<uint8_t>(40 + (x + 2 * y + 50 * c) % 160 + noise() % 24));
    }
  }
  return test_images::encode_jpeg(kWidth, kHeight, 3, samples, 90, coding);
}

const Bytes kEndMarker = {0xFF, 0xD9};

Bytes first(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count)); }

Bytes joined(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Where the entropy-coded data of scan `n` (from 1) ends: at the first marker after its header
// that is neither a stuffed 0xFF nor a restart marker.
size_t end_of_scan(const Bytes& jpeg, int n) {
  int seen = 0;
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xDA || ++seen < n) continue;
    for (size_t k = i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]); k + 1 < jpeg.size(); ++k) {
      if (jpeg[k] == 0xFF && jpeg[k + 1] != 0x00 && (jpeg[k + 1] < 0xD0 || jpeg[k + 1] > 0xD7)) return k;
    }
  }
  ADD_FAILURE() << "no scan " << n;
  return jpeg.size();
}

struct Fixture {
  const char* name;
  Bytes bytes;
  const char* failure;  // the decoder's description, or nullptr when the photo is good
};

std::vector<Fixture> fixtures_table() {
  const Bytes baseline = encode_photo({});
  const Bytes progressive = encode_photo({.progressive = true});
  const Bytes arithmetic = encode_photo({.arithmetic = true});
  const Bytes arithmetic_progressive = encode_photo({.progressive = true, .arithmetic = true});
  const Bytes per_component = encode_photo({.scan_per_component = true});
  const Bytes arithmetic_restarts = encode_photo({.arithmetic = true, .restart_rows = 1});
  // A few bytes of padding before a marker (here the end marker): decoders only warn.
  Bytes padded = first(baseline, baseline.size() - 2);
  padded.insert(padded.end(), {0x00, 0x12, 0x34});
  padded = joined(padded, kEndMarker);

  const char* kFileEnds = "Premature end of JPEG file";
  const char* kSegmentEnds = "Corrupt JPEG data: premature end of data segment";
  return {
      {"baseline cut in its scan, end marker appended", joined(first(baseline, baseline.size() / 2), kEndMarker),
       kSegmentEnds},
      {"baseline cut in its scan", first(baseline, baseline.size() / 2), kFileEnds},
      {"progressive cut after 2 of its 10 scans", first(progressive, end_of_scan(progressive, 2)), kFileEnds},
      {"progressive cut after 2 of its 10 scans, end marker appended",
       joined(first(progressive, end_of_scan(progressive, 2)), kEndMarker), kSegmentEnds},
      {"progressive cut in its sixth scan", first(progressive, (end_of_scan(progressive, 5) + end_of_scan(progressive, 6)) / 2),
       kFileEnds},
      {"arithmetic cut at 10 %", first(arithmetic, arithmetic.size() / 10), kFileEnds},
      {"arithmetic cut at 60 %", first(arithmetic, arithmetic.size() * 6 / 10), kFileEnds},
      {"arithmetic progressive cut in its sixth scan",
       first(arithmetic_progressive, (end_of_scan(arithmetic_progressive, 5) + end_of_scan(arithmetic_progressive, 6)) / 2),
       kFileEnds},
      {"arithmetic progressive cut after 2 scans", first(arithmetic_progressive, end_of_scan(arithmetic_progressive, 2)),
       kFileEnds},
      {"one scan per colour, cut after the first", first(per_component, end_of_scan(per_component, 1)), kFileEnds},
      {"arithmetic with restarts, cut, end marker appended",
       joined(first(arithmetic_restarts, arithmetic_restarts.size() / 2), kEndMarker),
       "Corrupt JPEG data: found marker 0xd9 instead of RST"},
      {"baseline without its end marker", first(baseline, baseline.size() - 2), nullptr},
      {"progressive without its end marker", first(progressive, progressive.size() - 2), nullptr},
      {"arithmetic without its end marker", first(arithmetic, arithmetic.size() - 2), nullptr},
      {"arithmetic progressive without its end marker",
       first(arithmetic_progressive, arithmetic_progressive.size() - 2), nullptr},
      {"one scan per colour without its end marker", first(per_component, per_component.size() - 2), nullptr},
      {"extraneous bytes before a marker", padded, nullptr},
      {"arithmetic with restarts, whole", arithmetic_restarts, nullptr},
  };
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  fixtures::write_file(path, std::string(bytes.begin(), bytes.end()));
}

Json job_args(const std::string& folder) {
  return Json{{"folder", folder}, {"thumbW", 120}, {"thumbQ", 74}, {"viewW", 200}, {"viewQ", 83}};
}

TEST(DamagedJpeg, RefusedByTheJobGoodOnesCompress) {
  for (const Fixture& f : fixtures_table()) {
    TempFolder tmp;
    const std::string photo = tmp / "Album/photo.jpg";
    write_bytes(photo, f.bytes);
    const fixtures::CallOutcome outcome = fixtures::call_command("compress_event", job_args(tmp.path()));
    if (f.failure == nullptr) {
      EXPECT_TRUE(outcome.answer.ok) << f.name << ": " << outcome.answer.text;
      EXPECT_EQ(outcome.events.size(), 1u) << f.name;
      EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(tmp / "__brindle_temp/Album/photo_view.webp")) << f.name;
    } else {
      EXPECT_FALSE(outcome.answer.ok) << f.name;
      EXPECT_THAT(outcome.answer.text, ::testing::StartsWith(photo + ": Format error decoding Jpeg: " + f.failure))
          << f.name;
      EXPECT_TRUE(outcome.events.empty()) << f.name;
      EXPECT_FALSE(std::filesystem::exists(tmp / "__brindle_temp/Album")) << f.name;
    }
  }
}

TEST(DamagedJpeg, RefusedAsCoversGoodOnesBecomeCovers) {
  for (const Fixture& f : fixtures_table()) {
    TempFolder tmp;
    const std::string src = tmp / "cover source.jpg";
    write_bytes(src, f.bytes);
    const fixtures::CallOutcome outcome =
        fixtures::call_command("compress_cover", Json{{"folder", tmp / "originals"}, {"srcPath", src}});
    const std::string cover = tmp / "originals/__brindle_temp/cover.webp";
    if (f.failure == nullptr) {
      EXPECT_EQ(outcome.answer.text, "\"cover.webp\"") << f.name;
      EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(cover)) << f.name;
    } else {
      EXPECT_FALSE(outcome.answer.ok) << f.name;
      EXPECT_THAT(outcome.answer.text, ::testing::StartsWith(src + ": Format error decoding Jpeg: " + f.failure))
          << f.name;
      EXPECT_FALSE(std::filesystem::exists(cover)) << f.name;
    }
  }
}

// What is used of a photo missing only its end marker is the whole photo: the same files as
// from the complete one.
TEST(DamagedJpeg, APhotoMissingOnlyItsEndMarkerGivesTheFilesOfTheWholeOne) {
  for (const JpegCoding coding : {JpegCoding{}, JpegCoding{.progressive = true}, JpegCoding{.arithmetic = true},
                                  JpegCoding{.progressive = true, .arithmetic = true}}) {
    const Bytes whole = encode_photo(coding);
    TempFolder complete, cut;
    write_bytes(complete / "p.jpg", whole);
    write_bytes(cut / "p.jpg", first(whole, whole.size() - 2));
    ASSERT_TRUE(fixtures::call_command("compress_event", job_args(complete.path())).answer.ok);
    const fixtures::CallOutcome outcome = fixtures::call_command("compress_event", job_args(cut.path()));
    ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
    for (const char* name : {"p_thumb.webp", "p_view.webp"}) {
      EXPECT_EQ(fixtures::read_file(cut / ("__brindle_temp/" + std::string(name))),
                fixtures::read_file(complete / ("__brindle_temp/" + std::string(name))))
          << name << " progressive " << coding.progressive << " arithmetic " << coding.arithmetic;
    }
  }
}

}  // namespace
}  // namespace velmora

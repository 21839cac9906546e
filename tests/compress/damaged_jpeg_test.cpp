// Damaged JPEG photos are refused, whatever their coding, by the job and by the cover commands;
// the kinds of file photographers meet, odd ones included, are used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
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

// A 320 x 240 photograph-like picture. The default is noisy everywhere, as a real photo is; a
// smoother one coded harder, with tables made for it, decodes a run of zero bytes as cheaply
// as it can be coded and so reaches its last row long before the zeros end.
struct Photo {
  uint32_t noise = 24;
  int quality = 90;
  uint32_t seed = 7;
  int components = 3;
};

Bytes encode_photo(const JpegCoding& coding, const Photo& photo = {}) {
  constexpr uint32_t kWidth = 320, kHeight = 240;
  std::minstd_rand noise(photo.seed);
  Bytes samples;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (int c = 0; c < photo.components; ++c) {
        samples.push_back(static_cast<uint8_t>(40 + (x + 2 * y + 50 * c) % 160 + noise() % photo.noise));
      }
    }
  }
  return test_images::encode_jpeg(kWidth, kHeight, photo.components, samples, photo.quality, coding);
}

const Bytes kEndMarker = {0xFF, 0xD9};

Bytes first(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count)); }

Bytes joined(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Where the header of scan `n` (from 1) begins.
size_t start_of_scan(const Bytes& jpeg, int n) {
  int seen = 0;
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++seen == n) return i;
  }
  ADD_FAILURE() << "no scan " << n;
  return jpeg.size();
}

// Where the entropy-coded data of scan `n` (from 1) ends: at the first marker after its header
// that is neither a stuffed 0xFF nor a restart marker.
size_t end_of_scan(const Bytes& jpeg, int n) {
  const size_t start = start_of_scan(jpeg, n);
  if (start == jpeg.size()) return start;
  for (size_t k = start + 2 + (size_t{jpeg[start + 2]} << 8 | jpeg[start + 3]); k + 1 < jpeg.size(); ++k) {
    if (jpeg[k] == 0xFF && jpeg[k + 1] != 0x00 && (jpeg[k + 1] < 0xD0 || jpeg[k + 1] > 0xD7)) return k;
  }
  return jpeg.size();
}

// The file with scan `n` (its header and data) taken out.
Bytes without_scan(const Bytes& jpeg, int n) {
  return joined(first(jpeg, start_of_scan(jpeg, n)),
                Bytes(jpeg.begin() + static_cast<ptrdiff_t>(end_of_scan(jpeg, n)), jpeg.end()));
}

// From `at` to the end, the file's own bytes replaced, its size kept (its last clusters holding
// another photo's, or a copy cut short): by another file's bytes from the same place on, by
// another file's last bytes, or by zeros.
Bytes with_foreign_tail(const Bytes& jpeg, size_t at, const Bytes& other) {
  return joined(first(jpeg, at), Bytes(other.begin() + static_cast<ptrdiff_t>(at), other.begin() + static_cast<ptrdiff_t>(jpeg.size())));
}
Bytes with_foreign_end(const Bytes& jpeg, size_t at, const Bytes& other) {
  return joined(first(jpeg, at), Bytes(other.end() - static_cast<ptrdiff_t>(jpeg.size() - at), other.end()));
}
Bytes zeroed_from(const Bytes& jpeg, size_t at) { return joined(first(jpeg, at), Bytes(jpeg.size() - at, 0)); }

// Four bytes changed in the middle of scan `n`'s data.
Bytes smashed(Bytes jpeg, int n) {
  const size_t at = (start_of_scan(jpeg, n) + end_of_scan(jpeg, n)) / 2;
  for (size_t k = at; k < at + 4; ++k) jpeg[k] = static_cast<uint8_t>(jpeg[k] ^ 0x5A);
  return jpeg;
}

// `bytes` put in at `at`.
Bytes inserted(const Bytes& jpeg, size_t at, const Bytes& bytes) {
  return joined(joined(first(jpeg, at), bytes), Bytes(jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end()));
}

std::string hex_marker(uint8_t marker) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", marker);
  return text;
}

struct DamagedPhoto {
  std::string name;
  Bytes bytes;
  std::string failure;  // how the decoder's description begins
  std::string ending = {};  // and how it ends, when its middle is a count
};

// The whole photos that the damaged and the valid files are made of.
struct Originals {
  Bytes baseline = encode_photo({});
  Bytes optimized = encode_photo({.optimize = true});
  Bytes progressive = encode_photo({.progressive = true});
  Bytes arithmetic = encode_photo({.arithmetic = true});
  Bytes arithmetic_progressive = encode_photo({.progressive = true, .arithmetic = true});
  Bytes per_component = encode_photo({.scan_per_component = true});
  Bytes arithmetic_restarts = encode_photo({.arithmetic = true, .restart_rows = 1});
  Bytes smooth = encode_photo({.optimize = true}, {.noise = 8, .quality = 50});
};

std::vector<DamagedPhoto> damaged_photos() {
  const Originals o;
  const auto& [baseline, optimized, progressive, arithmetic, arithmetic_progressive, per_component,
               arithmetic_restarts, smooth] = o;
  // Another photo, larger than any of the above.
  const Bytes other = encode_photo({.optimize = true}, {.noise = 48, .quality = 95, .seed = 99});
  const size_t after_scan_3 = end_of_scan(progressive, 3);

  const std::string kFileEnds = "Premature end of JPEG file";
  const std::string kSegmentEnds = "Corrupt JPEG data: premature end of data segment";
  const std::string kBadCode = "Corrupt JPEG data: bad Huffman code";
  const std::string kProgression = "Inconsistent progression sequence for component ";
  std::vector<DamagedPhoto> photos = {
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
      // Decoded through to the last row, the other photo's data is left over up to the file's end.
      {"baseline, another photo's data from 60 %", with_foreign_tail(baseline, baseline.size() * 6 / 10, other),
       kFileEnds},
      {"baseline, another photo's end from 60 %", with_foreign_end(baseline, baseline.size() * 6 / 10, other),
       "Corrupt JPEG data: ", " extraneous bytes before marker 0xd9"},
      {"optimized, another photo's data from 60 %", with_foreign_tail(optimized, optimized.size() * 6 / 10, other),
       kBadCode},
      {"optimized, another photo's end from 60 %", with_foreign_end(optimized, optimized.size() * 6 / 10, other),
       kBadCode},
      // The arithmetic decoder reads the zeros up to the file's end while in its last row.
      {"arithmetic, zeroed from 99.5 %", zeroed_from(arithmetic, arithmetic.size() * 995 / 1000), kFileEnds},
      {"progressive, bytes smashed in its sixth scan", smashed(progressive, 6), kBadCode},
      {"progressive, bytes smashed in its third scan", smashed(progressive, 3), "Corrupt JPEG data: ",
       " extraneous bytes before marker " + hex_marker(progressive[after_scan_3 + 1])},
      {"progressive, stray bytes before its fourth scan's header",
       inserted(progressive, start_of_scan(progressive, 4), Bytes(32, 0x5A)),
       "Corrupt JPEG data: 32 extraneous bytes before marker 0xda"},
  };
  for (const int percent : {20, 50, 80, 95, 99}) {
    photos.push_back({"optimized, zeroed from " + std::to_string(percent) + " %",
                      zeroed_from(smooth, smooth.size() * percent / 100), kFileEnds});
  }
  for (int scan = 1; scan <= 6; ++scan) {
    photos.push_back({"progressive without scan " + std::to_string(scan), without_scan(progressive, scan), kProgression});
  }
  return photos;
}

// Files a photographer really meets, each to be used.
struct ValidPhoto {
  std::string name;
  Bytes bytes;
};

std::vector<ValidPhoto> valid_photos() {
  const Originals o;
  const auto& [baseline, optimized, progressive, arithmetic, arithmetic_progressive, per_component,
               arithmetic_restarts, smooth] = o;
  const Bytes cut_end = first(baseline, baseline.size() - 2);
  // Stray bytes before the end marker, as some cameras leave.
  const Bytes padded = joined(joined(cut_end, {0x00, 0x12, 0x34}), kEndMarker);
  const Bytes padded_more = joined(joined(cut_end, Bytes(11, 0x00)), kEndMarker);
  return {
      {"baseline", baseline},
      {"optimized", optimized},
      {"optimized, smooth", smooth},
      {"progressive", progressive},
      {"arithmetic", arithmetic},
      {"arithmetic progressive", arithmetic_progressive},
      {"one scan per colour", per_component},
      {"restart every row", encode_photo({.restart_rows = 1})},
      {"optimized, restart every row", encode_photo({.restart_rows = 1, .optimize = true})},
      {"progressive, restart every row", encode_photo({.progressive = true, .restart_rows = 1})},
      {"arithmetic with restarts", arithmetic_restarts},
      {"4:4:4", encode_photo({.h_sampling = 1, .v_sampling = 1})},
      {"4:2:2", encode_photo({.h_sampling = 2, .v_sampling = 1})},
      {"4:2:0", encode_photo({.h_sampling = 2, .v_sampling = 2})},
      {"4:1:1", encode_photo({.h_sampling = 4, .v_sampling = 1})},
      {"4:4:0", encode_photo({.h_sampling = 1, .v_sampling = 2})},
      {"grey", encode_photo({}, {.components = 1})},
      {"grey progressive", encode_photo({.progressive = true}, {.components = 1})},
      {"CMYK", encode_photo({}, {.components = 4})},
      {"YCCK", encode_photo({.stored_as = JCS_YCCK}, {.components = 4})},
      {"YCCK progressive", encode_photo({.progressive = true, .stored_as = JCS_YCCK}, {.components = 4})},
      {"baseline without its end marker", cut_end},
      {"optimized, smooth, without its end marker", first(smooth, smooth.size() - 2)},
      {"progressive without its end marker", first(progressive, progressive.size() - 2)},
      {"arithmetic without its end marker", first(arithmetic, arithmetic.size() - 2)},
      {"arithmetic progressive without its end marker",
       first(arithmetic_progressive, arithmetic_progressive.size() - 2)},
      {"one scan per colour without its end marker", first(per_component, per_component.size() - 2)},
      {"three stray bytes before the end marker", padded},
      {"eleven stray bytes before the end marker", padded_more},
      {"a second photo after the end marker", joined(baseline, progressive)},
      {"a second photo where the end marker was lost", joined(cut_end, progressive)},
      {"zeros after the end marker", joined(baseline, Bytes(64 << 10, 0))},
      {"zeros after a progressive file's end marker", joined(progressive, Bytes(4096, 0))},
      {"text after the end marker", joined(optimized, Bytes(300, 'x'))},
  };
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  fixtures::write_file(path, std::string(bytes.begin(), bytes.end()));
}

Json job_args(const std::string& folder) {
  return Json{{"folder", folder}, {"thumbW", 120}, {"thumbQ", 74}, {"viewW", 200}, {"viewQ", 83}};
}

void expect_refusal(const fixtures::CallOutcome& outcome, const std::string& path, const DamagedPhoto& photo) {
  EXPECT_FALSE(outcome.answer.ok) << photo.name;
  EXPECT_THAT(outcome.answer.text, ::testing::StartsWith(path + ": Format error decoding Jpeg: " + photo.failure))
      << photo.name;
  if (!photo.ending.empty()) EXPECT_THAT(outcome.answer.text, ::testing::EndsWith(photo.ending)) << photo.name;
}

// The cover command on a source file holding `bytes`, its originals folder beside it.
fixtures::CallOutcome cover_from(const TempFolder& tmp, const Bytes& bytes) {
  write_bytes(tmp / "cover source.jpg", bytes);
  return fixtures::call_command("compress_cover",
                                Json{{"folder", tmp / "originals"}, {"srcPath", tmp / "cover source.jpg"}});
}

TEST(DamagedJpeg, RefusedByTheJob) {
  for (const DamagedPhoto& damaged : damaged_photos()) {
    TempFolder tmp;
    const std::string photo = tmp / "Album/photo.jpg";
    write_bytes(photo, damaged.bytes);
    const fixtures::CallOutcome outcome = fixtures::call_command("compress_event", job_args(tmp.path()));
    expect_refusal(outcome, photo, damaged);
    EXPECT_TRUE(outcome.events.empty()) << damaged.name;
    EXPECT_FALSE(std::filesystem::exists(tmp / "__brindle_temp/Album")) << damaged.name;
  }
}

TEST(DamagedJpeg, RefusedAsCovers) {
  for (const DamagedPhoto& damaged : damaged_photos()) {
    TempFolder tmp;
    expect_refusal(cover_from(tmp, damaged.bytes), tmp / "cover source.jpg", damaged);
    EXPECT_FALSE(std::filesystem::exists(tmp / "originals/__brindle_temp/cover.webp")) << damaged.name;
  }
}

TEST(DamagedJpeg, ValidPhotosCompress) {
  for (const ValidPhoto& valid : valid_photos()) {
    TempFolder tmp;
    write_bytes(tmp / "Album/photo.jpg", valid.bytes);
    const fixtures::CallOutcome outcome = fixtures::call_command("compress_event", job_args(tmp.path()));
    if (!outcome.answer.ok) {
      ADD_FAILURE() << valid.name << ": " << outcome.answer.text;
      continue;
    }
    EXPECT_EQ(outcome.events.size(), 1u) << valid.name;
    EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(tmp / "__brindle_temp/Album/photo_view.webp")) << valid.name;
  }
}

TEST(DamagedJpeg, ValidPhotosBecomeCovers) {
  for (const ValidPhoto& valid : valid_photos()) {
    TempFolder tmp;
    const fixtures::CallOutcome outcome = cover_from(tmp, valid.bytes);
    if (outcome.answer.text != "\"cover.webp\"") {
      ADD_FAILURE() << valid.name << ": " << outcome.answer.text;
      continue;
    }
    EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(tmp / "originals/__brindle_temp/cover.webp")) << valid.name;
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

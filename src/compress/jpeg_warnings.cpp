// Which of the JPEG library's warnings tell of damaged image data.
#include "compress/jpeg_warnings.h"

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace velmora::imaging {
namespace {

enum class Means {
  corrupt_data,    // always damage
  left_over_data,  // data the image did not use
  file_end,        // the file ended before its end marker
};

// The warnings about image data. Every other warning (an unknown JFIF revision, an odd Adobe
// transform code, a bad ICC profile, odd scan parameters of a sequential file) is about what
// surrounds the pixels and leaves them whole.
struct Rule {
  int code;
  Means means;
};
constexpr Rule kImageDataWarnings[] = {
    {JWRN_HUFF_BAD_CODE, Means::corrupt_data},
    {JWRN_ARITH_BAD_CODE, Means::corrupt_data},
    {JWRN_BOGUS_PROGRESSION, Means::corrupt_data},  // a scan refines what no earlier scan brought
    {JWRN_HIT_MARKER, Means::corrupt_data},         // a decoder needed bits where a marker stood
    {JWRN_MUST_RESYNC, Means::corrupt_data},        // a marker stood where a restart marker was due
    {JWRN_EXTRANEOUS_DATA, Means::left_over_data},
    {JWRN_JPEG_EOF, Means::file_end},
};

}  // namespace

bool tells_of_damage(const JpegWarning& warning) {
  for (const Rule& rule : kImageDataWarnings) {
    if (rule.code != warning.code) continue;
    switch (rule.means) {
      case Means::corrupt_data:
        return true;
      case Means::left_over_data:
        // Bytes a scan did not use (its data was read wrongly, or another file's data follows
        // it), except a few stray ones before the end marker. Before the image data they are
        // only padding between segments.
        return warning.in_image_data &&
               (warning.before_marker != JPEG_EOI || warning.skipped_bytes > kFewStrayBytes);
      case Means::file_end:
        // Not yet damage while what was read may be all of the image: a file missing only its
        // end marker ends like this. A file that ends in a run of zeros is a copy cut short and
        // filled up (the zeros decode as image data), and the arithmetic decoder reads on with
        // zeros of its own without a word, so a file that ends before its last row tells.
        return !warning.in_image_data || warning.trailing_zeros > kFewStrayBytes ||
               (warning.arithmetic && !warning.in_last_row);
    }
  }
  return false;
}

}  // namespace velmora::imaging

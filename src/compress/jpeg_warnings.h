#pragma once
// Which of the JPEG library's warnings tell of damaged image data. The library warns and goes
// on, inventing what it could not read; a photo it had to invent is damaged.
#include <cstddef>

namespace velmora::imaging {

// A warning and what the decoder knew when it came.
struct JpegWarning {
  int code = 0;                // the library's message code
  int skipped_bytes = 0;       // left-over data: how many bytes were skipped
  int before_marker = 0;       // left-over data: the marker they stood before
  bool in_image_data = false;  // the first scan's header has been read
  bool arithmetic = false;     // the image data is arithmetic-coded
  bool in_last_row = false;    // the row of blocks being read is the image's last
  size_t trailing_zeros = 0;   // file end: the zero bytes the file ends with
};

// At most this many stray bytes before the end marker are tolerated; cameras leave a few.
inline constexpr int kFewStrayBytes = 16;

// True when the warning tells that the photo's pixels are not all the file's own.
bool tells_of_damage(const JpegWarning& warning);

}  // namespace velmora::imaging

#pragma once
// The size of a WebP file the job or a cover command wrote, by libwebp's own decoder, after
// checking the container holds exactly one lossy chunk.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <ostream>
#include <string>

#include "fixtures.h"

namespace velmora::webp_checks {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

inline Size webp_file_size(const std::string& path) {
  EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(path)) << path;
  const std::string bytes = fixtures::read_file(path);
  Size size;
  EXPECT_TRUE(WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &size.width, &size.height))
      << path;
  return size;
}

}  // namespace velmora::webp_checks

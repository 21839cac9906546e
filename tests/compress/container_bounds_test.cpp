// Container readers do work bounded by the bytes actually present: a crafted box whose
// fields claim much more than the file holds is read in one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compress/image_pipeline.h"
#include "fixtures.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

void put_be(Bytes& b, uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

Bytes box(const char* type, const Bytes& body) {
  Bytes b;
  put_be(b, body.size() + 8, 4);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// An "Exif" item, and an item location box of many items whose offset, length, base and
// index fields are all zero bytes wide and that each claim the most extents there can be.
Bytes heif_with_zero_width_extents(uint32_t items) {
  const Bytes ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  Bytes infe = {2, 0, 0, 0};
  put_be(infe, 1, 2);  // item id
  put_be(infe, 0, 2);
  infe.insert(infe.end(), {'E', 'x', 'i', 'f', 0});
  Bytes iinf = {0, 0, 0, 0};
  put_be(iinf, 1, 2);
  const Bytes infe_box = box("infe", infe);
  iinf.insert(iinf.end(), infe_box.begin(), infe_box.end());

  Bytes iloc = {2, 0, 0, 0, 0x00, 0x00};  // version 2; every field size 0
  put_be(iloc, items, 4);
  for (uint32_t i = 0; i < items; ++i) {
    put_be(iloc, i + 2, 4);    // never the Exif item, so every item is read
    put_be(iloc, 0, 2);        // construction method
    put_be(iloc, 0, 2);        // data reference
    put_be(iloc, 0xFFFF, 2);   // extents, each zero bytes long
  }
  Bytes meta = {0, 0, 0, 0};
  for (const Bytes& child : {box("iinf", iinf), box("iloc", iloc)}) meta.insert(meta.end(), child.begin(), child.end());
  Bytes file = ftyp;
  const Bytes meta_box = box("meta", meta);
  file.insert(file.end(), meta_box.begin(), meta_box.end());
  return file;
}

TEST(ReadOrientation, ZeroWidthItemLocationFieldsCostNoMoreThanTheirBytes) {
  fixtures::TempFolder folder;
  // About 400 KB: the size of the file that held the window's thread for seconds.
  const Bytes heif = heif_with_zero_width_extents(40000);
  const std::string path = folder / "crafted.jpg";
  fixtures::write_file(path, std::string(heif.begin(), heif.end()));
  EXPECT_EQ(read_orientation(path), 1u);
}

}  // namespace
}  // namespace velmora

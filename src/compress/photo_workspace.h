#pragma once
// The buffers one worker makes a photo's outputs in, reused from photo to photo within a
// job, and the steps that use them: load as stored, fit and turn upright, encode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"
#include "host/result.h"
#include "platform/path_walk.h"

namespace velmora {

struct PhotoWorkspace {
  DecodedImage stored;   // as decoded, before the turn
  DecodedImage sized;    // resized, still as stored
  DecodedImage upright;  // the resized image turned upright
  std::vector<uint8_t> rgb;  // encoder input for layouts other than packed RGB
  std::vector<float> row;    // the resize's float rows
};

// How the upright image is fitted: fit_to_width's bound or fit_into_square's.
struct FitRule {
  enum class Kind { width, square };
  Kind kind = Kind::width;
  uint32_t limit = 0;
};

// Asked once a photo's header is read, before its pixels are decoded, with what decoding it
// holds and the photo's orientation; an error ends the load with its text. It must not throw.
using AdmitPhoto = std::function<Status(const imaging::DecodeNeed& need, uint32_t orientation)>;

// read_orientation, then the photo that a walk reached (as PathEnd::follow reaches it) decoded
// into ws.stored; gives the orientation. Error: load_upright_image's text, named by `path`, and
// for a walk that did not reach its end the path, ": " and why (kProfileRefusalText for a
// denied place). Both reads open what the walk reached.
Result<uint32_t> load_walked_photo(const std::string& path, WalkedPath& walked, PhotoWorkspace& ws,
                                   const AdmitPhoto& admit = {});

// A photo's failure: the path made valid UTF-8, ": " and the text.
Error photo_failure(const std::string& path, const std::string& text);

// Bytes that fit_upright and encode_photo_webp hold at most in a workspace (and libwebp for
// itself) to make one size of a stored image of this header.
uint64_t size_making_bytes(const imaging::DecodeNeed& stored, uint32_t orientation, FitRule rule);

// What load_upright_image + fit_to_width / fit_into_square give, made from ws.stored:
// resized while still stored, then turned, so only the small image is turned. The result
// lives in ws (it is ws.stored itself when nothing changes) until the next call.
const DecodedImage& fit_upright(PhotoWorkspace& ws, uint32_t orientation, FitRule rule);
// The same from a stored image held elsewhere (read only, so several threads may fit it
// at once, each with its own workspace).
const DecodedImage& fit_upright(const DecodedImage& stored, uint32_t orientation, FitRule rule,
                                PhotoWorkspace& ws);

// save_webp's bytes, with the workspace's scratch; the job writes them itself.
Result<std::vector<uint8_t>> encode_photo_webp(const DecodedImage& image, float quality, PhotoWorkspace& ws);

// Drops buffers that grew past what a normal photo needs, so one huge photo does not hold
// its memory for the rest of the job.
void trim_workspace(PhotoWorkspace& ws);

}  // namespace velmora

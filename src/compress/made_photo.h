#pragma once
// One photo of the job made in memory (both WebP files' bytes), and written afterwards in
// the order that making and saving it in one go would have written it.
#include <exception>
#include <string>
#include <vector>

#include "compress/compress_job.h"
#include "compress/dims_index.h"
#include "compress/photo_workspace.h"
#include "compress/scan.h"
#include "host/result.h"

namespace velmora {

struct MadePhoto {
  enum class Stop { none, decode, thumb, view };
  Stop stop = Stop::none;  // the step that failed, if one did
  Error failure;
  std::exception_ptr thrown;  // an exception, passed on to whoever writes the photo
  std::vector<uint8_t> thumb, view;
  ImageSize thumb_size;
};

// Decodes the photo once and encodes both sizes from it. Touches no file but the photo.
MadePhoto make_photo(const CompressParams& params, const ImageItem& item, PhotoWorkspace& ws);

// Writes what was made: the thumbnail's folder, the thumbnail, the view's folder, the view,
// stopping with the first failure there or in making. Gives the thumbnail's size.
Result<ImageSize> write_made_photo(const MadePhoto& made, const std::string& thumb_path,
                                   const std::string& view_path);

}  // namespace velmora

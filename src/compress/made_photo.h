#pragma once
// One photo of the job made in memory (both WebP files' bytes), and written afterwards in
// the order that making and saving it in one go would have written it.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compress/compress_job.h"
#include "compress/dims_index.h"
#include "compress/photo_workspace.h"
#include "compress/scan.h"
#include "host/result.h"
#include "platform/files.h"

namespace velmora {

// One of the two sizes of a photo, encoded.
struct MadeSize {
  std::vector<uint8_t> bytes;
  ImageSize size;
  bool failed = false;
  Error failure;
  std::exception_ptr thrown;  // an exception, passed on to whoever writes the photo
};

struct MadePhoto {
  enum class Stop { none, decode, thumb, view };
  Stop stop = Stop::none;  // the step that failed, if one did
  Error failure;
  std::exception_ptr thrown;
  std::vector<uint8_t> thumb, view;
  ImageSize thumb_size;
};

// The size of a stored image fitted to a width bound, encoded at a quality. Exceptions are
// caught into the result.
MadeSize make_size(const DecodedImage& stored, uint32_t orientation, uint32_t width, float quality,
                   PhotoWorkspace& ws);

// The photo from its two sizes (made at once or one after the other): what making the
// thumbnail and then the view gives, stopping at the thumbnail's failure.
MadePhoto photo_of_sizes(MadeSize thumb, MadeSize view);

// Decodes the photo, reached from the originals folder the job holds, into the workspace's
// stored image and gives its orientation; a failure (or exception) comes back as the photo's
// result instead. `admit` is asked before the pixels.
std::optional<MadePhoto> decode_for_making(const ImageItem& photo, FolderBelow originals, PhotoWorkspace& ws,
                                           uint32_t& orientation, const AdmitPhoto& admit);

// Writes what was made below the temp folder: the thumbnail's folder, the thumbnail, the
// view's folder, the view (folders entered without following a link, each file renamed into
// place once whole), stopping with the first failure there or in making. Gives the
// thumbnail's size.
Result<ImageSize> write_made_photo(const MadePhoto& made, FolderBelow temp, std::string_view thumb_name,
                                   std::string_view view_name);

}  // namespace velmora

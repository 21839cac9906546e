#include "compress/made_photo.h"

namespace velmora {

MadeSize make_size(const DecodedImage& stored, uint32_t orientation, uint32_t width, float quality,
                   PhotoWorkspace& ws) {
  MadeSize made;
  try {
    const DecodedImage& image = fit_upright(stored, orientation, {FitRule::Kind::width, width}, ws);
    made.size = ImageSize{image.width, image.height};
    Result<std::vector<uint8_t>> bytes = encode_photo_webp(image, quality, ws);
    if (bytes) {
      made.bytes = std::move(*bytes);
    } else {
      made.failed = true;
      made.failure = bytes.take_error();
    }
  } catch (...) {
    made.thrown = std::current_exception();
  }
  return made;
}

MadePhoto photo_of_sizes(MadeSize thumb, MadeSize view) {
  MadePhoto made;
  if (thumb.thrown) {
    made.thrown = thumb.thrown;
  } else if (thumb.failed) {
    made.stop = MadePhoto::Stop::thumb;
    made.failure = std::move(thumb.failure);
  } else if (view.thrown) {
    made.thrown = view.thrown;
  } else if (view.failed) {
    made.stop = MadePhoto::Stop::view;
    made.failure = std::move(view.failure);
  }
  made.thumb = std::move(thumb.bytes);
  made.thumb_size = thumb.size;
  made.view = std::move(view.bytes);
  return made;
}

std::optional<MadePhoto> decode_for_making(const ImageItem& photo, FolderBelow originals, PhotoWorkspace& ws,
                                           uint32_t& orientation, const AdmitPhoto& admit) {
  MadePhoto failed;
  try {
    WalkedPath walked = walk_below(originals, names_below(photo));
    Result<uint32_t> read = load_walked_photo(photo.path, walked, ws, admit);
    if (read) {
      orientation = *read;
      return std::nullopt;
    }
    failed.stop = MadePhoto::Stop::decode;
    failed.failure = read.take_error();
  } catch (...) {
    failed.thrown = std::current_exception();
  }
  return failed;
}

Result<ImageSize> write_made_photo(const MadePhoto& made, FolderBelow temp, std::string_view thumb_name,
                                   std::string_view view_name) {
  if (made.thrown) std::rethrow_exception(made.thrown);
  if (made.stop == MadePhoto::Stop::decode) return made.failure;
  // Both files lie in the photo's own folder (the suffixes hold no "/"): it is entered once.
  Result<HeldFolder> folder = enter_path_below(temp, split_last_name(thumb_name).first, true);
  if (!folder) return folder.take_error();
  struct Output {
    std::string_view name;
    MadePhoto::Stop failed_here;
    const std::vector<uint8_t>& bytes;
  };
  for (const Output& output : {Output{thumb_name, MadePhoto::Stop::thumb, made.thumb},
                               Output{view_name, MadePhoto::Stop::view, made.view}}) {
    if (made.stop == output.failed_here) return made.failure;
    Status written = replace_file(folder->fd, split_last_name(output.name).second, output.bytes);
    if (!written) return written.take_error();
  }
  return made.thumb_size;
}

}  // namespace velmora

#include "compress/made_photo.h"

namespace velmora {
namespace {

MadePhoto stopped(MadePhoto made, MadePhoto::Stop stop, Error failure) {
  made.stop = stop;
  made.failure = std::move(failure);
  return made;
}

}  // namespace

MadePhoto make_photo(const CompressParams& params, const ImageItem& item, PhotoWorkspace& ws) {
  MadePhoto made;
  Result<uint32_t> orientation = load_stored_photo(item.path, ws);
  if (!orientation) return stopped(std::move(made), MadePhoto::Stop::decode, orientation.take_error());

  const DecodedImage& thumb = fit_upright(ws, *orientation, {FitRule::Kind::width, params.thumb_width});
  made.thumb_size = ImageSize{thumb.width, thumb.height};
  Result<std::vector<uint8_t>> thumb_bytes = encode_photo_webp(thumb, params.thumb_quality, ws);
  if (!thumb_bytes) return stopped(std::move(made), MadePhoto::Stop::thumb, thumb_bytes.take_error());
  made.thumb = std::move(*thumb_bytes);

  const DecodedImage& view = fit_upright(ws, *orientation, {FitRule::Kind::width, params.view_width});
  Result<std::vector<uint8_t>> view_bytes = encode_photo_webp(view, params.view_quality, ws);
  if (!view_bytes) return stopped(std::move(made), MadePhoto::Stop::view, view_bytes.take_error());
  made.view = std::move(*view_bytes);
  return made;
}

Result<ImageSize> write_made_photo(const MadePhoto& made, const std::string& thumb_path,
                                   const std::string& view_path) {
  if (made.thrown) std::rethrow_exception(made.thrown);
  if (made.stop == MadePhoto::Stop::decode) return made.failure;
  Status folder = make_parent_folder(thumb_path);
  if (!folder) return folder.take_error();
  if (made.stop == MadePhoto::Stop::thumb) return made.failure;
  Status written = write_webp_file(thumb_path, made.thumb);
  if (!written) return written.take_error();
  folder = make_parent_folder(view_path);
  if (!folder) return folder.take_error();
  if (made.stop == MadePhoto::Stop::view) return made.failure;
  written = write_webp_file(view_path, made.view);
  if (!written) return written.take_error();
  return made.thumb_size;
}

}  // namespace velmora

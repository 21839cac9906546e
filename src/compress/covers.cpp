#include "compress/covers.h"

#include "compress/image_pipeline.h"
#include "compress/job_allocator.h"
#include "compress/photo_workspace.h"
#include "compress/temp_paths.h"
#include "platform/clock.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"

namespace velmora {
Result<std::string> compress_cover(const std::string& folder, const std::string& src_path) {
  Result<Fd> temp = make_temp_folder(folder, MissingFolder::create);
  if (!temp) return temp.take_error();

  // Made as the job makes photos; the memory goes back when the cover is done.
  JobAllocatorSettings allocator;
  PhotoWorkspace ws;
  Result<uint32_t> orientation = load_stored_photo(src_path, ws);
  if (!orientation) return orientation.take_error();
  const DecodedImage& cover = fit_upright(ws, *orientation, {FitRule::Kind::square, kCoverMaxSide});
  // The full-size image is freed before the cover is encoded.
  if (&cover != &ws.stored) ws.stored = DecodedImage{};
  Status saved = save_webp(cover, kCoverQuality, *temp, kCoverFileName);
  if (!saved) return saved.take_error();
  return std::string(kCoverFileName);
}

namespace {

std::string next_cover_folder_name() { return "brindle_cover_" + std::to_string(unix_time_nanos()); }

}  // namespace

Result<std::string> compress_cover_temp(const std::string& src_path) {
  // The shared temp folder is everyone's: the base folder is made exclusively, under a fresh
  // name when the first is taken, and only the user may enter it.
  const std::string temp_dir = user_temp_dir();
  Result<Fd> shared = open_path(temp_dir, OpenMode::folder);
  if (!shared) return shared.take_error();
  Result<std::string> name = create_private_folder(*shared, next_cover_folder_name);
  if (!name) return name.take_error();
  const std::string base_text = to_valid_utf8(join_path(temp_dir, *name));
  Result<std::string> cover = compress_cover(base_text, src_path);
  if (!cover) return cover.take_error();
  return base_text;
}

}  // namespace velmora

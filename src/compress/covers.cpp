#include "compress/covers.h"

#include "compress/image_pipeline.h"
#include "compress/job_allocator.h"
#include "compress/photo_workspace.h"
#include "compress/temp_paths.h"
#include "host/given_paths.h"
#include "platform/clock.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

// The source, walked; one in a denied place is refused before anything is made for it.
Result<WalkedPath> judged_source(const std::string& src_path, const DeniedPlaces& denied) {
  WalkedPath source = walk_as_given(src_path, PathEnd::follow, denied);
  if (source.denied) return photo_failure(src_path, walk_failure(source).text);
  return source;
}

}  // namespace

Result<std::string> compress_cover(const std::string& folder, const std::string& src_path,
                                   const DeniedPlaces& denied) {
  Result<WalkedPath> source = judged_source(src_path, denied);
  if (!source) return source.take_error();
  Result<HeldFolder> originals = hold_originals(folder, MissingFolder::create, denied);
  if (!originals) return originals.take_error();
  Result<HeldFolder> temp = make_temp_folder(*originals);
  if (!temp) return temp.take_error();

  // Made as the job makes photos; the memory goes back when the cover is done.
  JobAllocatorSettings allocator;
  PhotoWorkspace ws;
  Result<uint32_t> orientation = load_walked_photo(src_path, *source, ws);
  if (!orientation) return orientation.take_error();
  const DecodedImage& cover = fit_upright(ws, *orientation, {FitRule::Kind::square, kCoverMaxSide});
  // The full-size image is freed before the cover is encoded.
  if (&cover != &ws.stored) ws.stored = DecodedImage{};
  Status saved = save_webp(cover, kCoverQuality, temp->fd, kCoverFileName);
  if (!saved) return saved.take_error();
  return std::string(kCoverFileName);
}

namespace {

std::string next_cover_folder_name() { return "brindle_cover_" + std::to_string(unix_time_nanos()); }

}  // namespace

Result<std::string> compress_cover_temp(const std::string& src_path, const DeniedPlaces& denied) {
  if (Result<WalkedPath> source = judged_source(src_path, denied); !source) return source.take_error();
  // The shared temp folder is everyone's: the base folder is made exclusively, under a fresh
  // name when the first is taken, and only the user may enter it.
  const std::string temp_dir = user_temp_dir();
  Result<Fd> shared = open_path(temp_dir, OpenMode::folder);
  if (!shared) return shared.take_error();
  Result<std::string> name = create_private_folder(*shared, next_cover_folder_name);
  if (!name) return name.take_error();
  const std::string base_text = to_valid_utf8(join_path(temp_dir, *name));
  Result<std::string> cover = compress_cover(base_text, src_path, denied);
  if (!cover) return cover.take_error();
  return base_text;
}

}  // namespace velmora

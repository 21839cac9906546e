#include "compress/compress_job.h"

#include <exception>

#include "compress/dims_index.h"
#include "compress/file_system.h"
#include "compress/image_pipeline.h"
#include "compress/scan.h"
#include "compress/temp_paths.h"
#include "compress/webp_header.h"

namespace velmora {

Json compress_result_json(const CompressResult& result) {
  Json object = Json::object();
  object["relpaths"] = result.relpaths;
  object["total"] = result.total;
  return object;
}

Json compress_progress_json(const CompressProgress& progress) {
  Json object = Json::object();
  object["done"] = progress.done;
  object["total"] = progress.total;
  object["album"] = progress.album;
  return object;
}

namespace {

// Decodes the photo once and writes both sizes from the same upright image. The decoded
// image lives only in this call, so one photo's pixels are freed before the next is read.
Result<ImageSize> make_thumb_and_view(const CompressParams& params, const ImageItem& item,
                                      const std::string& thumb_path, const std::string& view_path) {
  Result<DecodedImage> upright = load_upright_image(item.path);
  if (!upright) return upright.take_error();
  ImageSize thumb_size;
  {
    const DecodedImage thumb = fit_to_width(*upright, params.thumb_width);
    Status saved = save_webp(thumb, params.thumb_quality, thumb_path);
    if (!saved) return saved.take_error();
    thumb_size = ImageSize{thumb.width, thumb.height};
  }
  {
    const DecodedImage view = fit_to_width(*upright, params.view_width);
    Status saved = save_webp(view, params.view_quality, view_path);
    if (!saved) return saved.take_error();
  }
  return thumb_size;
}

void emit_progress(EventSink& events, const CompressProgress& progress) {
  // The page may be gone or have no listener; the job goes on either way.
  try {
    events.emit(kCompressProgressEvent, compress_progress_json(progress).dump());
  } catch (const std::exception&) {
  }
}

}  // namespace

Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events) {
  const std::string temp = temp_folder_of(params.folder);
  Status made = create_folder_tree(temp);
  if (!made) return made.take_error();

  const std::vector<ImageItem> items = scan_images(params.folder);
  CompressResult result;
  result.total = items.size();
  result.relpaths.reserve(items.size() * 2 + 1);
  DimsIndex index;
  uint64_t done = 0;

  for (const ImageItem& item : items) {
    std::string thumb_name = item.rel + std::string(kThumbSuffix);
    std::string view_name = item.rel + std::string(kViewSuffix);
    const std::string thumb_path = join_path(temp, thumb_name);
    const std::string view_path = join_path(temp, view_name);

    const bool kept = path_exists(thumb_path) && path_exists(view_path);
    if (kept) {
      // A kept thumbnail whose size can't be read simply gets no index member.
      if (auto size = read_webp_size(thumb_path)) index[item.rel] = *size;
    } else {
      Result<ImageSize> size = make_thumb_and_view(params, item, thumb_path, view_path);
      if (!size) return size.take_error();
      index[item.rel] = *size;
    }

    result.relpaths.push_back(std::move(thumb_name));
    result.relpaths.push_back(std::move(view_name));
    ++done;
    emit_progress(events, CompressProgress{done, result.total, item.album});
  }

  Status written = write_dims_index(join_path(temp, kDimsFileName), index);
  if (!written) return written.take_error();
  result.relpaths.emplace_back(kDimsFileName);
  return result;
}

}  // namespace velmora

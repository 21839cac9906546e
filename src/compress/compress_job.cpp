#include "compress/compress_job.h"

#include <exception>

#include "compress/dims_index.h"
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
Result<ImageSize> make_thumb_and_view(const CompressParams& params, const ImageItem& item, const Fd& temp,
                                      const std::string& thumb_name, const std::string& view_name) {
  Result<DecodedImage> upright = load_upright_image(item.path);
  if (!upright) return upright.take_error();
  ImageSize thumb_size;
  {
    const DecodedImage thumb = fit_to_width(*upright, params.thumb_width);
    Status saved = save_webp(thumb, params.thumb_quality, temp, thumb_name);
    if (!saved) return saved.take_error();
    thumb_size = ImageSize{thumb.width, thumb.height};
  }
  {
    const DecodedImage view = fit_to_width(*upright, params.view_width);
    Status saved = save_webp(view, params.view_quality, temp, view_name);
    if (!saved) return saved.take_error();
  }
  return thumb_size;
}

// Only the temp folder's own regular files and folders count; a link, FIFO, device or socket
// in an output's place is absent, so the photo is made anew and the link replaced. Leftovers
// of cut-off writes carry other names and never count.
bool output_present(const Fd& temp, std::string_view name) {
  const auto [subfolder, file_name] = split_last_name(name);
  Result<Fd> folder = open_subfolder(temp, subfolder, false);
  if (!folder) return false;
  const EntryType type = child_type(*folder, file_name);
  return type == EntryType::file || type == EntryType::folder;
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
  Result<Fd> temp = make_temp_folder(params.folder);
  if (!temp) return temp.take_error();

  const std::vector<ImageItem> items = scan_images(params.folder);
  CompressResult result;
  result.total = items.size();
  result.relpaths.reserve(items.size() * 2 + 1);
  DimsIndex index;
  uint64_t done = 0;

  for (const ImageItem& item : items) {
    std::string thumb_name = item.rel + std::string(kThumbSuffix);
    std::string view_name = item.rel + std::string(kViewSuffix);
    const bool kept = output_present(*temp, thumb_name) && output_present(*temp, view_name);
    if (kept) {
      // A kept thumbnail whose size can't be read simply gets no index member.
      if (auto size = read_webp_size(*temp, thumb_name)) index[item.rel] = *size;
    } else {
      Result<ImageSize> size = make_thumb_and_view(params, item, *temp, thumb_name, view_name);
      if (!size) return size.take_error();
      index[item.rel] = *size;
    }

    result.relpaths.push_back(std::move(thumb_name));
    result.relpaths.push_back(std::move(view_name));
    ++done;
    emit_progress(events, CompressProgress{done, result.total, item.album});
  }

  Status written = write_dims_index(*temp, index);
  if (!written) return written.take_error();
  result.relpaths.emplace_back(kDimsFileName);
  return result;
}

}  // namespace velmora

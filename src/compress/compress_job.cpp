#include "compress/compress_job.h"

#include <cerrno>
#include <exception>
#include <set>
#include <string_view>

#include "compress/dims_index.h"
#include "compress/made_photo.h"
#include "compress/memory_budget.h"
#include "compress/photo_makers.h"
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

// Only the temp folder's own regular files and folders count; a link, FIFO, device or socket
// in an output's place is absent, so the photo is made anew and the link replaced. Leftovers
// of cut-off writes carry other names and never count. Both files lie in the photo's own
// folder (the suffixes hold no "/"), which is entered once.
bool outputs_present(FolderBelow temp, std::string_view thumb_name, std::string_view view_name) {
  Result<HeldFolder> folder = enter_path_below(temp, split_last_name(thumb_name).first, false, OpenMode::location);
  if (!folder) return false;
  const auto present = [&](std::string_view name) {
    const EntryType type = type_below(*folder, split_last_name(name).second, LastLink::itself);
    return type == EntryType::file || type == EntryType::folder;
  };
  return present(thumb_name) && present(view_name);
}

// Where a photo's two files go, and whether they are kept from an earlier run.
struct PlannedPhoto {
  const ImageItem* item = nullptr;
  std::string thumb_name, view_name;
  bool kept = false;
};

// A photo is kept when both its files are present, or when an earlier photo of the list
// shares its rel: that one writes them first (or the job ends before this one).
std::vector<PlannedPhoto> plan_photos(const std::vector<ImageItem>& items, FolderBelow temp) {
  std::vector<PlannedPhoto> plan;
  plan.reserve(items.size());
  std::set<std::string_view> rels;
  for (const ImageItem& item : items) {
    PlannedPhoto photo;
    photo.item = &item;
    photo.thumb_name = item.rel + std::string(kThumbSuffix);
    photo.view_name = item.rel + std::string(kViewSuffix);
    photo.kept = !rels.insert(item.rel).second || outputs_present(temp, photo.thumb_name, photo.view_name);
    plan.push_back(std::move(photo));
  }
  return plan;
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
  return run_compress_job(params, events, photos_in_flight_here());
}

Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events, uint32_t in_flight) {
  MemoryBudget budget(job_memory_budget_here());
  return run_compress_job(params, events, in_flight, budget);
}

Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events, uint32_t in_flight,
                                        MemoryBudget& budget) {
  // The folder is held from here on: the scan and every photo are reached from it, so a folder
  // renamed or replaced meanwhile still gives its own photos, never another folder's.
  Result<HeldFolder> originals = hold_originals(params.folder, MissingFolder::refuse, params.denied);
  if (!originals) return originals.take_error();
  Result<HeldFolder> temp = make_temp_folder(*originals);
  // Removed since it was held: the folder is gone.
  if (!temp && temp.os_code() == ENOENT) return error(std::string(kFolderMissingText));
  if (!temp) return temp.take_error();

  const std::vector<ImageItem> items = scan_images(*originals, params.folder);
  std::vector<PlannedPhoto> plan = plan_photos(items, *temp);
  std::vector<const ImageItem*> to_make;
  for (const PlannedPhoto& photo : plan) {
    if (!photo.kept) to_make.push_back(photo.item);
  }
  // Photos are made ahead on other threads but written, indexed and reported here in scan
  // order, so files, events and the first failure are those of one photo after the other.
  PhotoMakers makers(params, *originals, std::move(to_make), in_flight, budget);

  CompressResult result;
  result.total = items.size();
  result.relpaths.reserve(items.size() * 2 + 1);
  DimsIndex index;
  uint64_t done = 0;

  for (PlannedPhoto& photo : plan) {
    if (photo.kept) {
      // A kept thumbnail whose size can't be read simply gets no index member.
      if (auto size = read_webp_size(*temp, photo.thumb_name)) index[photo.item->rel] = *size;
    } else {
      Result<ImageSize> size = write_made_photo(makers.take_next(), *temp, photo.thumb_name, photo.view_name);
      if (!size) return size.take_error();
      index[photo.item->rel] = *size;
    }

    result.relpaths.push_back(std::move(photo.thumb_name));
    result.relpaths.push_back(std::move(photo.view_name));
    ++done;
    emit_progress(events, CompressProgress{done, result.total, photo.item->album});
  }

  Status written = write_dims_index(temp->fd, index);
  if (!written) return written.take_error();
  result.relpaths.emplace_back(kDimsFileName);
  return result;
}

}  // namespace velmora

#pragma once
// The compression job: a thumbnail and a view WebP of every photo of a folder into its
// "__brindle_temp", the dimension index, and one progress event per photo.
#include <cstdint>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/json.h"
#include "host/result.h"
#include "platform/path_walk.h"

namespace velmora {

inline constexpr const char* kCompressProgressEvent = "compress-progress";

struct CompressParams {
  std::string folder;
  uint32_t thumb_width = 0;
  float thumb_quality = 0;
  uint32_t view_width = 0;
  float view_quality = 0;
  // Not an argument: the places the job never enters, whatever the folder or its links lead to.
  DeniedPlaces denied;
};

struct CompressResult {
  std::vector<std::string> relpaths;  // thumbnail and view of each photo, then "_dims.json"
  uint64_t total = 0;
};

struct CompressProgress {
  uint64_t done = 0;
  uint64_t total = 0;
  std::string album;
};

Json compress_result_json(const CompressResult& result);
Json compress_progress_json(const CompressProgress& progress);

class MemoryBudget;

// A folder that is not there is refused ("Folder does not exist.") and nothing is made; so is a
// folder that leads into a denied place (kProfileRefusalText). The folder is held from the start:
// its photos are scanned and opened from it, where a denied place is not there. Photos
// whose two files are already present are kept (listed, reported, indexed from the kept
// thumbnail's header); every other photo is decoded once and both files made anew. The first
// failure ends the job with its text; files written before it stay. Photos are made several at
// a time (photos_in_flight_here()), within the job's memory budget (job_memory_budget_here(); a
// photo needing more is made alone), with files, events and answer exactly those of making
// them one after the other.
Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events);
// The same with a given number of photo makers.
Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events, uint32_t in_flight);
// The same within a given budget, which keeps the job's accounting for the caller to read.
Result<CompressResult> run_compress_job(const CompressParams& params, EventSink& events, uint32_t in_flight,
                                        MemoryBudget& budget);

}  // namespace velmora

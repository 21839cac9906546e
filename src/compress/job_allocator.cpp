#include "compress/job_allocator.h"

#include <malloc.h>

#include <mutex>
#include <utility>

namespace velmora {
namespace {

std::mutex jobs_mutex;
int running_jobs = 0;

}  // namespace

AllocatorControl system_allocator() { return AllocatorControl{::mallopt, ::malloc_trim}; }

JobAllocatorSettings::JobAllocatorSettings(AllocatorControl control) : control_(control) {
  std::lock_guard lock(jobs_mutex);
  if (running_jobs++ > 0) return;
  // Blocks up to this size come from the heap and are reused; only larger ones (a full-size
  // photo, which the job keeps for the next photo anyway) are mapped alone. The heap's free top
  // is kept up to the trim threshold.
  control_.set(M_MMAP_THRESHOLD, kJobMmapThreshold);
  control_.set(M_TRIM_THRESHOLD, kJobTrimThreshold);
}

void JobAllocatorSettings::put_back() {
  std::lock_guard lock(jobs_mutex);
  if (std::exchange(put_back_, true)) return;
  if (--running_jobs > 0) return;
  was_last_ = true;
  control_.set(M_MMAP_THRESHOLD, kIdleMmapThreshold);
  control_.set(M_TRIM_THRESHOLD, kIdleTrimThreshold);
}

JobAllocatorSettings::~JobAllocatorSettings() {
  put_back();
  if (was_last_) control_.trim(0);
}

}  // namespace velmora

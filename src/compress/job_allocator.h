#pragma once
// The allocator's settings while photos are made (compression jobs, covers). Meanwhile memory
// freed between photos and between a photo's steps stays in the process and is reused instead
// of going back to the system and being faulted in again; once the last of them ends, the
// settings go back and the free memory is returned, so an idle program shrinks back to about
// its start-up size.
#include <cstddef>

namespace velmora {

// What the settings are made with: glibc's mallopt and malloc_trim, or a test's stand-ins.
struct AllocatorControl {
  int (*set)(int parameter, int value);
  int (*trim)(size_t pad);
};
AllocatorControl system_allocator();

// Values of the job's settings and of the ones put back (glibc's defaults).
inline constexpr int kJobMmapThreshold = 32 << 20;
inline constexpr int kJobTrimThreshold = 256 << 20;
inline constexpr int kIdleMmapThreshold = 128 << 10;
inline constexpr int kIdleTrimThreshold = 128 << 10;

// Held for the length of a job or a cover. They may overlap: the first to start applies the
// settings, the last to end puts them back and trims. The job puts them back before it frees its buffers, so
// those frees already shrink the heaps of its threads (which a trim alone does not), and the
// trim at the end returns what is left free inside them.
class JobAllocatorSettings {
 public:
  explicit JobAllocatorSettings(AllocatorControl control = system_allocator());
  // Puts the settings back when this is the last job running; once.
  void put_back();
  // put_back(), then, when this was the last job, trims.
  ~JobAllocatorSettings();
  JobAllocatorSettings(const JobAllocatorSettings&) = delete;
  JobAllocatorSettings& operator=(const JobAllocatorSettings&) = delete;

 private:
  AllocatorControl control_;
  bool put_back_ = false;
  bool was_last_ = false;
};

}  // namespace velmora

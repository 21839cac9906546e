#pragma once
// The memory one compression job's photos may hold at once. Each photo reserves what making it
// takes, reckoned from its header, before its pixels are decoded, and gives it back once both
// its sizes are made; a photo that does not fit waits until enough is given back. A photo that
// needs more than the whole budget is never refused for it (only the decoder's own limit
// refuses): it waits until nothing else holds any of the budget and is then made alone.
#include <cstdint>

namespace velmora {

// The machine's memory in bytes, 0 when the system does not say.
uint64_t physical_memory_bytes();

// A job's budget: 1.5 GiB or a quarter of the memory, whichever is smaller (1.5 GiB when the
// memory is not known).
uint64_t job_memory_budget(uint64_t physical_memory);
uint64_t job_memory_budget_here();

// The accounting of one job, read by tests once the job is over. Not locked: the job's makers
// keep it under their own lock.
class MemoryBudget {
 public:
  explicit MemoryBudget(uint64_t limit) : limit_(limit) {}
  uint64_t limit() const { return limit_; }
  uint64_t reserved() const { return reserved_; }
  // The most ever reserved at one time, and the most one photo ever asked for. The peak is
  // above the limit only while a photo larger than the whole budget is made alone.
  uint64_t peak() const { return peak_; }
  uint64_t largest_need() const { return largest_need_; }

  void note_need(uint64_t bytes);
  bool fits(uint64_t bytes) const { return reserved_ <= limit_ && bytes <= limit_ - reserved_; }
  // Whether `bytes` may be reserved once `own` of what is reserved now is given back: when it
  // fits beside the rest, or when nothing else would be left (a photo larger than the budget).
  bool admits(uint64_t bytes, uint64_t own = 0) const;
  // Only what admits().
  void reserve(uint64_t bytes);
  void release(uint64_t bytes);

 private:
  uint64_t limit_;
  uint64_t reserved_ = 0;
  uint64_t peak_ = 0;
  uint64_t largest_need_ = 0;
};

}  // namespace velmora

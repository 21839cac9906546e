#include "compress/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>

namespace velmora {
namespace {

constexpr uint64_t kLargestBudget = uint64_t{3} << 29;  // 1.5 GiB

}  // namespace

uint64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
}

uint64_t job_memory_budget(uint64_t physical_memory) {
  return physical_memory == 0 ? kLargestBudget : std::min(kLargestBudget, physical_memory / 4);
}

uint64_t job_memory_budget_here() { return job_memory_budget(physical_memory_bytes()); }

void MemoryBudget::note_need(uint64_t bytes) { largest_need_ = std::max(largest_need_, bytes); }

bool MemoryBudget::admits(uint64_t bytes, uint64_t own) const {
  assert(own <= reserved_);
  const uint64_t others = reserved_ - own;
  return others == 0 || (others <= limit_ && bytes <= limit_ - others);
}

void MemoryBudget::reserve(uint64_t bytes) {
  assert(admits(bytes));
  reserved_ += bytes;
  peak_ = std::max(peak_, reserved_);
}

void MemoryBudget::release(uint64_t bytes) {
  assert(bytes <= reserved_);
  reserved_ -= std::min(bytes, reserved_);
}

}  // namespace velmora

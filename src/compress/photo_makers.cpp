#include "compress/photo_makers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace velmora {
namespace {

// A 24-megapixel photo in flight: its file, its decoded samples, the resized images and
// the encoder's own buffers.
constexpr uint64_t kPhotoBytes = uint64_t{150} << 20;

MadePhoto make_caught(const CompressParams& params, const ImageItem& item, PhotoWorkspace& ws) {
  MadePhoto made;
  try {
    made = make_photo(params, item, ws);
  } catch (...) {
    made = MadePhoto{};
    made.thrown = std::current_exception();
  }
  trim_workspace(ws);
  return made;
}

}  // namespace

uint32_t photos_in_flight(uint32_t processors, uint64_t memory_bytes, uint64_t photo_bytes) {
  const uint64_t by_memory = photo_bytes == 0 ? processors : memory_bytes / 4 / photo_bytes;
  return static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(processors, by_memory)));
}

uint32_t photos_in_flight_here() {
  cpu_set_t set;
  CPU_ZERO(&set);
  uint32_t processors = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    processors = static_cast<uint32_t>(std::max(1, CPU_COUNT(&set)));
  } else {
    processors = std::max(1u, std::thread::hardware_concurrency());
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  const uint64_t memory = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
  return photos_in_flight(processors, memory, kPhotoBytes);
}

PhotoMakers::PhotoMakers(const CompressParams& params, std::vector<const ImageItem*> photos, uint32_t makers)
    : params_(params), photos_(std::move(photos)), ahead_(size_t{std::max(1u, makers)} * 2), done_(photos_.size()) {
  const size_t threads = makers < 2 ? 0 : std::min<size_t>(makers, photos_.size());
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { make_photos(); });
}

PhotoMakers::~PhotoMakers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  taken_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PhotoMakers::make_photos() {
  PhotoWorkspace ws;
  std::unique_lock lock(mutex_);
  for (;;) {
    taken_.wait(lock, [this] {
      return stopping_ || next_to_start_ >= photos_.size() || next_to_start_ < next_to_take_ + ahead_;
    });
    if (stopping_ || next_to_start_ >= photos_.size()) return;
    const size_t j = next_to_start_++;
    lock.unlock();
    MadePhoto made = make_caught(params_, *photos_[j], ws);
    lock.lock();
    done_[j] = std::move(made);
    made_.notify_all();
  }
}

MadePhoto PhotoMakers::take_next() {
  const size_t j = next_to_take_;
  if (threads_.empty()) {
    ++next_to_take_;
    return make_caught(params_, *photos_[j], own_workspace_);
  }
  std::unique_lock lock(mutex_);
  made_.wait(lock, [&] { return done_[j].has_value(); });
  MadePhoto made = std::move(*done_[j]);
  done_[j].reset();
  next_to_take_ = j + 1;
  lock.unlock();
  taken_.notify_all();
  return made;
}

}  // namespace velmora

#include "compress/photo_makers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/thread_guard.h"

namespace velmora {
namespace {

// A 24-megapixel photo in flight: its file, its decoded samples, the resized images and
// the encoder's own buffers.
constexpr uint64_t kPhotoBytes = uint64_t{150} << 20;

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
  // Half again as many decoded photos as threads, so a thread that finishes a size while the
  // others still work on theirs finds the next photo to decode.
  slots_.resize(threads + threads / 2);
  for (size_t i = slots_.size(); i > 0; --i) free_slots_.push_back(i - 1);
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { make_photos(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: fewer makers, or the caller's thread alone
    }
  }
}

PhotoMakers::~PhotoMakers() {
  allocator_.put_back();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Called with the lock held, once both sizes are in.
void PhotoMakers::finish_photo(Slot& slot, size_t slot_index) {
  done_[slot.photo] = photo_of_sizes(std::move(slot.thumb), std::move(slot.view));
  slot.thumb = MadeSize{};
  slot.view = MadeSize{};
  trim_workspace(slot.decoded);
  free_slots_.push_back(slot_index);
}

void PhotoMakers::make_photos() {
  ThreadGuard guard("photo-maker");
  PhotoWorkspace ws;  // this thread's resize and encoder buffers
  std::unique_lock lock(mutex_);
  for (;;) {
    // Sizes of photos already decoded come first: they finish photos and free their memory.
    const auto can_decode = [this] {
      return next_to_decode_ < photos_.size() && !free_slots_.empty() && next_to_decode_ < next_to_take_ + ahead_;
    };
    changed_.wait(lock, [&] { return stopping_ || !size_tasks_.empty() || can_decode(); });
    if (stopping_) return;

    if (!size_tasks_.empty()) {
      const SizeTask task = size_tasks_.front();
      size_tasks_.pop_front();
      Slot& slot = slots_[task.slot];
      lock.unlock();
      MadeSize made = task.thumb ? make_size(slot.decoded.stored, slot.orientation, params_.thumb_width,
                                             params_.thumb_quality, ws)
                                 : make_size(slot.decoded.stored, slot.orientation, params_.view_width,
                                             params_.view_quality, ws);
      trim_workspace(ws);
      lock.lock();
      (task.thumb ? slot.thumb : slot.view) = std::move(made);
      if (--slot.sizes_left == 0) {
        finish_photo(slot, task.slot);
        changed_.notify_all();
      }
      continue;
    }

    const size_t j = next_to_decode_++;
    const size_t slot_index = free_slots_.back();
    free_slots_.pop_back();
    Slot& slot = slots_[slot_index];
    slot.photo = j;
    lock.unlock();
    std::optional<MadePhoto> failed = decode_for_making(photos_[j]->path, slot.decoded, slot.orientation);
    lock.lock();
    if (failed) {
      done_[j] = std::move(*failed);
      trim_workspace(slot.decoded);
      free_slots_.push_back(slot_index);
    } else {
      // The two sizes go after the sizes of earlier photos; the view, the longer, first.
      slot.sizes_left = 2;
      size_tasks_.push_back(SizeTask{slot_index, false});
      size_tasks_.push_back(SizeTask{slot_index, true});
    }
    changed_.notify_all();
  }
}

MadePhoto PhotoMakers::take_next() {
  const size_t j = next_to_take_;
  if (threads_.empty()) {
    ++next_to_take_;
    MadePhoto made = make_photo(params_, *photos_[j], own_workspace_);
    trim_workspace(own_workspace_);
    return made;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_[j].has_value(); });
  MadePhoto made = std::move(*done_[j]);
  done_[j].reset();
  next_to_take_ = j + 1;
  lock.unlock();
  changed_.notify_all();
  return made;
}

}  // namespace velmora

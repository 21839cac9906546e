#include "compress/photo_makers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "compress/image_internal.h"
#include "platform/thread_guard.h"

namespace velmora {
namespace {

// A 24-megapixel photo in flight (its file, decoded samples, resized images and the encoder's
// buffers), for the number of threads only.
constexpr uint64_t kPhotoBytes = uint64_t{150} << 20;

uint64_t kept_bytes(const DecodedImage& image) {
  return image.samples8.capacity() + image.samples16.capacity() * sizeof(uint16_t);
}

// Bytes of the budget a photo of this header reserves: the decoder's buffers, the decoded
// image, and the buffers that make its two sizes.
uint64_t photo_making_bytes(const CompressParams& params, const imaging::DecodeNeed& need, uint32_t orientation) {
  return need.decoder_bytes + imaging::decoded_size(need.width, need.height, need.layout) +
         size_making_bytes(need, orientation, {FitRule::Kind::width, params.thumb_width}) +
         size_making_bytes(need, orientation, {FitRule::Kind::width, params.view_width});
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
  return photos_in_flight(processors, physical_memory_bytes(), kPhotoBytes);
}

PhotoMakers::PhotoMakers(const CompressParams& params, FolderBelow originals, std::vector<const ImageItem*> photos,
                         uint32_t makers, MemoryBudget& budget)
    : params_(params),
      originals_(originals),
      photos_(std::move(photos)),
      ahead_(size_t{std::max(1u, makers)} * 2),
      budget_(budget),
      done_(photos_.size()) {
  const size_t threads = makers < 2 ? 0 : std::min<size_t>(makers, photos_.size());
  // Half again as many decoded photos as threads, so a thread that finishes a size while the
  // others still work on theirs finds the next photo to decode. One when the caller's thread
  // makes every photo.
  slots_.resize(std::max<size_t>(1, threads + threads / 2));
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

Status PhotoMakers::admit(size_t slot_index, const imaging::DecodeNeed& need, uint32_t orientation) {
  const uint64_t decoded = imaging::decoded_size(need.width, need.height, need.layout);
  const uint64_t bytes = photo_making_bytes(params_, need, orientation);
  std::vector<DecodedImage> dropped;  // freed once the lock is let go
  std::unique_lock lock(mutex_);
  budget_.note_need(bytes);
  Slot& slot = slots_[slot_index];
  // Photos are let in in list order: the caller takes them in that order.
  waiting_.insert(slot.photo);
  bool admitted = false;
  while (!stopping_) {
    if (*waiting_.begin() == slot.photo) {
      // The buffer the slot keeps is decoded into again when it is large enough. Beyond the
      // budget a larger one goes, so that a photo made alone holds no more than it needs.
      uint64_t charge = bytes - decoded + std::max(kept_bytes(slot.decoded.stored), decoded);
      if (charge > budget_.limit() && charge > bytes) {
        drop_kept_buffer(slot, dropped);
        charge = bytes;
      }
      if (budget_.admits(charge, slot.charge)) {
        budget_.release(slot.charge);
        budget_.reserve(charge);
        slot.charge = charge;
        // A photo larger than the budget keeps all of its charge until it is done, so that no
        // other is let in beside it.
        slot.decoder_part = charge > budget_.limit() ? 0 : need.decoder_bytes;
        slot.admitted = admitted = true;
        break;
      }
      if (drop_kept_buffers(dropped)) continue;
    }
    changed_.wait(lock);
  }
  waiting_.erase(slot.photo);
  changed_.notify_all();
  // Not admitted: the job is over and the photo is dropped anyway.
  if (!admitted) return error(imaging::kMemoryLimitText);
  return ok_status();
}

void PhotoMakers::drop_kept_buffer(Slot& slot, std::vector<DecodedImage>& dropped) {
  DecodedImage gone;
  gone.samples8.swap(slot.decoded.stored.samples8);
  gone.samples16.swap(slot.decoded.stored.samples16);
  dropped.push_back(std::move(gone));
  budget_.release(slot.charge);
  slot.charge = 0;
}

bool PhotoMakers::drop_kept_buffers(std::vector<DecodedImage>& dropped) {
  bool any = false;
  for (Slot& slot : slots_) {
    if (slot.admitted || slot.charge == 0) continue;
    drop_kept_buffer(slot, dropped);
    any = true;
  }
  return any;
}

void PhotoMakers::decoder_ended(Slot& slot) {
  budget_.release(slot.decoder_part);
  slot.charge -= slot.decoder_part;
  slot.decoder_part = 0;
}

// The slot's photo is done: it keeps a buffer of a normal photo's size for the next, and holds
// that much of the budget.
void PhotoMakers::settle_slot(Slot& slot) {
  trim_workspace(slot.decoded);
  budget_.release(slot.charge);
  slot.charge = 0;
  slot.admitted = false;
  const uint64_t kept = kept_bytes(slot.decoded.stored);
  if (!budget_.fits(kept)) {
    slot.decoded.stored = DecodedImage{};
    return;
  }
  budget_.reserve(kept);
  slot.charge = kept;
}

// Called with the lock held, once both sizes are in.
void PhotoMakers::finish_photo(Slot& slot, size_t slot_index) {
  done_[slot.photo] = photo_of_sizes(std::move(slot.thumb), std::move(slot.view));
  slot.thumb = MadeSize{};
  slot.view = MadeSize{};
  settle_slot(slot);
  free_slots_.push_back(slot_index);
}

void PhotoMakers::make_photos() {
  ThreadGuard guard("photo-maker");
  PhotoWorkspace ws;  // this thread's resize and encoder buffers
  std::unique_lock lock(mutex_);
  for (;;) {
    // Sizes of photos already decoded come first: they finish photos and free their memory.
    // While a photo waits for memory, no other starts: it would only wait behind it.
    const auto can_decode = [this] {
      return next_to_decode_ < photos_.size() && !free_slots_.empty() && next_to_decode_ < next_to_take_ + ahead_ &&
             waiting_.empty();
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
    std::optional<MadePhoto> failed =
        decode_for_making(*photos_[j], originals_, slot.decoded, slot.orientation,
                          [this, slot_index](const imaging::DecodeNeed& need, uint32_t orientation) {
                            return admit(slot_index, need, orientation);
                          });
    lock.lock();
    decoder_ended(slot);
    if (failed) {
      done_[j] = std::move(*failed);
      settle_slot(slot);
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
    // One photo at a time on this thread, through the same admission as on the makers'.
    ++next_to_take_;
    Slot& slot = slots_[0];
    slot.photo = j;
    std::optional<MadePhoto> failed =
        decode_for_making(*photos_[j], originals_, slot.decoded, slot.orientation,
                          [this](const imaging::DecodeNeed& need, uint32_t orientation) {
                            return admit(0, need, orientation);
                          });
    {
      std::lock_guard lock(mutex_);
      decoder_ended(slot);
    }
    MadePhoto made;
    if (failed) {
      made = std::move(*failed);
    } else {
      MadeSize thumb = make_size(slot.decoded.stored, slot.orientation, params_.thumb_width, params_.thumb_quality,
                                 own_workspace_);
      MadeSize view;
      if (!thumb.thrown && !thumb.failed) {
        view = make_size(slot.decoded.stored, slot.orientation, params_.view_width, params_.view_quality,
                         own_workspace_);
      }
      made = photo_of_sizes(std::move(thumb), std::move(view));
      trim_workspace(own_workspace_);
    }
    std::lock_guard lock(mutex_);
    settle_slot(slot);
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

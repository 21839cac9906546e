#pragma once
// Photos made on several threads and handed out in list order, as if made one after the
// other: the caller takes photo j only after photo j - 1, and dropping the makers drops
// every photo not yet taken. A photo is decoded by one thread; its two sizes may then be
// made by two, so the last photos of a job do not leave threads idle. What the photos in
// flight hold stays within the job's memory budget, whatever the number of threads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "compress/job_allocator.h"
#include "compress/made_photo.h"
#include "compress/memory_budget.h"

namespace velmora {

// How many threads make photos: one per processor this thread may run on, at most as many as a
// quarter of the machine's memory holds at `photo_bytes` each, at least one. (The budget bounds
// the memory; this only spares small machines threads that would mostly wait.)
uint32_t photos_in_flight(uint32_t processors, uint64_t memory_bytes, uint64_t photo_bytes);
// The same for this machine and this thread's processor set, for 24-megapixel photos.
uint32_t photos_in_flight_here();

class PhotoMakers {
 public:
  // `makers` threads with one and a half times as many decoded photos at once; with fewer than two, every photo
  // is made by take_next() on the caller's thread. A photo that needs more than the whole budget waits until no
  // other photo holds any of it and is then made alone.
  // The photos are reached from `originals`, which the caller holds while the makers live.
  PhotoMakers(const CompressParams& params, FolderBelow originals, std::vector<const ImageItem*> photos,
              uint32_t makers, MemoryBudget& budget);
  ~PhotoMakers();
  PhotoMakers(const PhotoMakers&) = delete;
  PhotoMakers& operator=(const PhotoMakers&) = delete;

  // The next photo of the list; waits until it is made.
  MadePhoto take_next();

 private:
  // A decoded photo whose sizes are being made; kept from photo to photo.
  struct Slot {
    PhotoWorkspace decoded;  // only `stored` is used
    uint32_t orientation = 1;
    size_t photo = 0;
    int sizes_left = 0;
    MadeSize thumb, view;
    // Bytes of the budget the slot holds: its photo's reservation from admission until both
    // sizes are made (less the decoder's part once it has ended), else the buffer it keeps.
    uint64_t charge = 0;
    uint64_t decoder_part = 0;
    bool admitted = false;
  };
  struct SizeTask {
    size_t slot;
    bool thumb;
  };

  void make_photos();
  // The decoder's question for the photo in a slot (called without the lock).
  Status admit(size_t slot_index, const imaging::DecodeNeed& need, uint32_t orientation);
  // With the lock held: the decode of a slot's photo has ended, and its photo is done.
  void decoder_ended(Slot& slot);
  void settle_slot(Slot& slot);
  void finish_photo(Slot& slot, size_t slot_index);
  // With the lock held: the buffer a slot without an admitted photo keeps goes (into `dropped`, to
  // be freed without the lock), and with it the slot's charge.
  void drop_kept_buffer(Slot& slot, std::vector<DecodedImage>& dropped);
  // The same for every such slot; true when any did.
  bool drop_kept_buffers(std::vector<DecodedImage>& dropped);

  // First of the members, so it is the last to go: the settings are put back before the
  // buffers below are freed, and the memory trimmed after.
  JobAllocatorSettings allocator_;
  const CompressParams& params_;
  const FolderBelow originals_;
  const std::vector<const ImageItem*> photos_;
  const size_t ahead_;  // photos started but not yet taken, at most
  MemoryBudget& budget_;
  PhotoWorkspace own_workspace_;  // the sizes, when the caller's thread makes the photos
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_to_decode_ = 0;
  size_t next_to_take_ = 0;
  bool stopping_ = false;
  std::vector<Slot> slots_;
  std::vector<size_t> free_slots_;
  std::set<size_t> waiting_;  // photos whose headers are read, waiting for memory, in list order
  std::deque<SizeTask> size_tasks_;  // in photo order, each photo's view first
  std::vector<std::optional<MadePhoto>> done_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora

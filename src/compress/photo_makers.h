#pragma once
// Photos made on several threads and handed out in list order, as if made one after the
// other: the caller takes photo j only after photo j - 1, and dropping the makers drops
// every photo not yet taken. A photo is decoded by one thread; its two sizes may then be
// made by two, so the last photos of a job do not leave threads idle.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "compress/job_allocator.h"
#include "compress/made_photo.h"

namespace velmora {

// How many photos to make at once: one per processor this thread may run on, at most as
// many as a quarter of the machine's memory holds at `photo_bytes` each, at least one.
uint32_t photos_in_flight(uint32_t processors, uint64_t memory_bytes, uint64_t photo_bytes);
// The same for this machine and this thread's processor set, for 24-megapixel photos.
uint32_t photos_in_flight_here();

class PhotoMakers {
 public:
  // `makers` threads with one and a half times as many decoded photos at once; with fewer than two, every photo
  // is made by take_next() on the caller's thread.
  PhotoMakers(const CompressParams& params, std::vector<const ImageItem*> photos, uint32_t makers);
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
  };
  struct SizeTask {
    size_t slot;
    bool thumb;
  };

  void make_photos();
  void finish_photo(Slot& slot, size_t slot_index);

  // First of the members, so it is the last to go: the settings are put back before the
  // buffers below are freed, and the memory trimmed after.
  JobAllocatorSettings allocator_;
  const CompressParams& params_;
  const std::vector<const ImageItem*> photos_;
  const size_t ahead_;  // photos started but not yet taken, at most
  PhotoWorkspace own_workspace_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_to_decode_ = 0;
  size_t next_to_take_ = 0;
  bool stopping_ = false;
  std::vector<Slot> slots_;
  std::vector<size_t> free_slots_;
  std::deque<SizeTask> size_tasks_;  // in photo order, each photo's view first
  std::vector<std::optional<MadePhoto>> done_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora

#pragma once
// Photos made on several threads and handed out in list order, as if made one after the
// other: the caller takes photo j only after photo j - 1, and dropping the makers drops
// every photo not yet taken.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "compress/made_photo.h"

namespace velmora {

// How many photos to make at once: one per processor this thread may run on, at most as
// many as a quarter of the machine's memory holds at `photo_bytes` each, at least one.
uint32_t photos_in_flight(uint32_t processors, uint64_t memory_bytes, uint64_t photo_bytes);
// The same for this machine and this thread's processor set, for 24-megapixel photos.
uint32_t photos_in_flight_here();

class PhotoMakers {
 public:
  // With fewer than two makers every photo is made by take() on the caller's thread.
  PhotoMakers(const CompressParams& params, std::vector<const ImageItem*> photos, uint32_t makers);
  ~PhotoMakers();
  PhotoMakers(const PhotoMakers&) = delete;
  PhotoMakers& operator=(const PhotoMakers&) = delete;

  // The next photo of the list; waits until it is made.
  MadePhoto take_next();

 private:
  void make_photos();

  const CompressParams& params_;
  const std::vector<const ImageItem*> photos_;
  const size_t ahead_;  // photos started but not yet taken, at most
  PhotoWorkspace own_workspace_;
  std::mutex mutex_;
  std::condition_variable made_;
  std::condition_variable taken_;
  size_t next_to_start_ = 0;
  size_t next_to_take_ = 0;
  bool stopping_ = false;
  std::vector<std::optional<MadePhoto>> done_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora

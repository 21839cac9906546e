#pragma once
// Calls that must not block, made so that one that does fails its test instead of hanging the
// suite: the call runs on a thread of its own, and one still running after a generous deadline
// is released (a FIFO it waits on is opened for reading) and reported as blocked.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test_files {

// The call's result, or nothing when it was still blocked at the deadline.
template <typename Call>
auto call_within_deadline(Call call, const std::vector<std::string>& fifos_to_release = {})
    -> std::optional<decltype(call())> {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return running.get();
  // An open for writing waits for a reader: give it one, then let the call end.
  std::vector<int> readers;
  for (const std::string& fifo : fifos_to_release) readers.push_back(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  running.wait();
  for (int reader : readers) {
    if (reader >= 0) ::close(reader);
  }
  return std::nullopt;
}

// A reader holding a FIFO open, so an open for writing does not wait; closed at the end.
class FifoReader {
 public:
  explicit FifoReader(const std::string& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool open() const { return fd_ >= 0; }
  // What a writer put into the FIFO so far.
  std::string received() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
  }

 private:
  int fd_;
};

}  // namespace velmora::test_files

#include "host/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/thread_guard.h"

namespace velmora {
namespace {

// Threads are started as tasks need them, up to `most`: a process that runs one file command
// starts one thread, not one per processor.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned most) : most_(most) {}

  void submit(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      // More tasks waiting than threads free to take them.
      if (tasks_.size() > idle_ && started_ < most_) {
        ++started_;
        std::thread([this] { work(); }).detach();
      }
    }
    ready_.notify_one();
  }

 private:
  void work() {
    ThreadGuard guard("command-worker");
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        --idle_;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  const unsigned most_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t idle_ = 0;      // threads waiting for a task
  unsigned started_ = 0;
};

WorkerPool& pool() {
  // Never destroyed: the process may exit with tasks still running.
  static WorkerPool* instance = new WorkerPool(std::max(2u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

void run_on_worker(std::function<void()> task) { pool().submit(std::move(task)); }

}  // namespace velmora

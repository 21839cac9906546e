#include "host/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/thread_guard.h"

namespace velmora {
namespace {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) std::thread([this] { work(); }).detach();
  }

  void submit(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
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
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

WorkerPool& pool() {
  // Never destroyed: the process may exit with tasks still running.
  static WorkerPool* instance = new WorkerPool(std::max(2u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

void run_on_worker(std::function<void()> task) { pool().submit(std::move(task)); }

}  // namespace velmora

#include "platform/thread_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// Read by the signal handler: per thread, written before the thread can fault.
struct GuardedStack {
  uintptr_t low = 0;
  uintptr_t high = 0;
  char name[kThreadNameMax + 1] = {0};
};
__attribute__((tls_model("initial-exec"))) thread_local GuardedStack guarded;

// The guard page lies just below the stack; a big frame may skip past it.
constexpr uintptr_t kGuardSlack = 64 * 1024;

void write_text(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void on_fault(int signal_number, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (guarded.low != 0 && address + kGuardSlack >= guarded.low && address < guarded.high) {
    write_text("\nthread '");
    write_text(guarded.name);
    write_text("' has overflowed its stack\n");
  }
  // Let the fault end the process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
}

}  // namespace

void install_stack_overflow_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

ThreadGuard::ThreadGuard(const char* name, bool rename) {
  std::strncpy(guarded.name, name, kThreadNameMax);
  guarded.name[kThreadNameMax] = '\0';
  if (rename) pthread_setname_np(pthread_self(), guarded.name);

  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
      guarded.low = reinterpret_cast<uintptr_t>(low);
      guarded.high = guarded.low + size;
    }
    pthread_attr_destroy(&attributes);
  }

  const size_t minimum = static_cast<size_t>(MINSIGSTKSZ);
  const size_t size = kOverflowHandlerStack < minimum ? minimum : kOverflowHandlerStack;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t alternate{};
  alternate.ss_sp = memory;
  alternate.ss_size = size;
  if (sigaltstack(&alternate, nullptr) != 0) {
    munmap(memory, size);
    return;
  }
  reserve_ = memory;
  reserve_size_ = size;
}

ThreadGuard::~ThreadGuard() {
  guarded.low = guarded.high = 0;
  if (!reserve_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(reserve_, reserve_size_);
}

}  // namespace velmora

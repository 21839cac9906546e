#include "app/process_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// The main thread's stack, read once at start: [low, high).
uintptr_t stack_low = 0;
uintptr_t stack_high = 0;
constexpr uintptr_t kGuardSlack = 64 * 1024;

void write_text(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void on_fault(int signal_number, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (stack_low != 0 && address + kGuardSlack >= stack_low && address < stack_high) {
    char name[17] = {0};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    write_text("\nthread '");
    write_text(name);
    write_text("' has overflowed its stack\n");
  }
  // Let the fault end the process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
}

}  // namespace

void name_main_thread() { pthread_setname_np(pthread_self(), "main"); }

void install_stack_overflow_guard() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
      stack_low = reinterpret_cast<uintptr_t>(low);
      stack_high = stack_low + size;
    }
    pthread_attr_destroy(&attributes);
  }

  // The handler runs on a reserve of its own: the overflowed stack has no room left.
  const size_t minimum = static_cast<size_t>(MINSIGSTKSZ);
  const size_t reserve = kOverflowHandlerStack < minimum ? minimum : kOverflowHandlerStack;
  void* memory = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t alternate{};
  alternate.ss_sp = memory;
  alternate.ss_size = reserve;
  if (sigaltstack(&alternate, nullptr) != 0) return;

  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace velmora

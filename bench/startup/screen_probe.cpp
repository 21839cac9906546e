// Starts a program and writes, in milliseconds since its start, every change of one patch of
// the screen ("<ms> <hash> <r> <g> <b>", the patch's mean colour), for a given time; then ends
// the program's process group. What the start-up benchmark reads to see what a user sees.
//   screen_probe X Y W H MILLISECONDS PROGRAM [ARGUMENTS...]
#include <gdk/gdk.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: screen_probe X Y W H MILLISECONDS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  const gint64 span_us = gint64(std::atoll(argv[5])) * 1000;
  // GDK alone: no accessibility bridge that would wait on the session bus.
  if (!gdk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "screen_probe: no display\n");
    return 2;
  }
  GdkWindow* root = gdk_get_default_root_window();

  const gint64 start = g_get_monotonic_time();
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // its own group, so its helper processes end with it
    // Its output (and its helpers', some of which outlive it a moment) stays off ours.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv[6], argv + 6);
    _exit(127);
  }
  if (child < 0) return 2;

  uint64_t last = 0;
  bool first = true;
  while (g_get_monotonic_time() - start < span_us) {
    GdkPixbuf* patch = gdk_pixbuf_get_from_window(root, x, y, w, h);
    if (patch) {
      const guchar* pixels = gdk_pixbuf_get_pixels(patch);
      const int stride = gdk_pixbuf_get_rowstride(patch), channels = gdk_pixbuf_get_n_channels(patch);
      uint64_t hash = 1469598103934665603ull;
      uint64_t sum[3] = {0, 0, 0};
      for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
          const guchar* p = pixels + row * stride + col * channels;
          for (int c = 0; c < 3; ++c) {
            hash = (hash ^ p[c]) * 1099511628211ull;
            sum[c] += p[c];
          }
        }
      }
      g_object_unref(patch);
      if (first || hash != last) {
        const unsigned n = unsigned(w * h);
        std::printf("%lld %016llx %u %u %u\n", (long long)((g_get_monotonic_time() - start) / 1000),
                    (unsigned long long)hash, unsigned(sum[0] / n), unsigned(sum[1] / n), unsigned(sum[2] / n));
        std::fflush(stdout);
        last = hash;
        first = false;
      }
    }
    g_usleep(4000);
  }
  kill(-child, SIGTERM);
  g_usleep(300000);
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  return 0;
}

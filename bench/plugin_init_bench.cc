// Loads ZonePricer.so as a host does and times one Init on FOLDER: prints
// the seconds Init took and the peak resident memory of the process before
// and after it, in KiB, on one line.
// Usage: plugin_init_bench PLUGIN FOLDER
#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plugin_init_bench PLUGIN FOLDER\n");
    return 2;
  }
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using InitFn = std::int32_t (*)(const char*, std::int32_t);
  const auto init = reinterpret_cast<InitFn>(dlsym(plugin, "Init"));
  if (init == nullptr) return 2;
  const long before = PeakKib();
  const auto start = std::chrono::steady_clock::now();
  init(argv[2], 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f %ld %ld\n", took.count(), before, PeakKib());
  return 0;
}

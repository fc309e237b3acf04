// The heap that reading a large settings file takes, counted by a global
// operator new of this test's own: finding the keys the plug-in loads, and
// visiting every line as the tool's check does, hold nothing per line, so
// that a file of millions of harmless lines costs no more than its text.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "settings/ini_text.h"
#include "settings/tariff_file.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = live_bytes += malloc_usable_size(p);
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  live_bytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace zp {
namespace {

// The most that `work` holds on the heap at once beyond what was live before.
std::size_t PeakHeapOf(const std::function<void()>& work) {
  const std::size_t before = live_bytes.load();
  peak_bytes = before;
  work();
  return peak_bytes.load() - before;
}

std::string Repeated(std::string_view head, std::string_view line, std::size_t times) {
  std::string text(head);
  text.reserve(head.size() + line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

constexpr std::string_view kTariff =
    "[Parameters]\nCol1label=City\nTimeBoundary1=8\nRoundPeriod=60\n"
    "[Area1]\nMarkPrice=1.5\nPrice1=1\n[Area2]\nMarkPrice=2.5\n";

struct MemoryCase {
  const char* name;
  std::string_view line;  // repeated after kTariff until the text has 40 MB
  // What reads the text; returns a number that depends on all of it.
  std::size_t (*read)(std::string_view text);
};

std::size_t LoadKeys(std::string_view text) {
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(text, '.', params);
  return readings[LoadedKey::kArea2MarkPrice].line;
}

std::size_t VisitEntries(std::string_view text) {
  std::size_t entries = 0;
  ForEachIniEntry(text, [&](const IniEntry&) { ++entries; });
  return entries;
}

const MemoryCase kCases[] = {
    // The keys sit before the empty sections: the loader still reads on, to
    // be sure no later line is the one taken.
    {"4,000,000 empty sections: the 16 keys loaded", "[section]\n", LoadKeys},
    {"4,000,000 empty sections: every entry visited", "[section]\n", VisitEntries},
    {"4,000,000 copies of one key: every entry visited", "Pirce1=15\n", VisitEntries},
    {"4,000,000 copies of [Area1]: the 16 keys loaded", "[Area1]\n", LoadKeys},
};

TEST(IniMemory, ALargeFileOfRepeatedLinesTakesNoHeapPerLine) {
  constexpr std::size_t kLines = 4000000;
  constexpr std::size_t kBound = 64 << 10;
  for (const MemoryCase& c : kCases) {
    const std::string text = Repeated(kTariff, c.line, kLines);
    std::size_t result = 0;
    const std::size_t peak = PeakHeapOf([&] { result = c.read(text); });
    EXPECT_GT(result, 0u) << c.name;
    EXPECT_LE(peak, kBound) << c.name << ": " << peak << " bytes for a text of " << text.size();
  }
}

}  // namespace
}  // namespace zp

// Settings files no one should write, loaded as Init would load them: huge
// files, huge lines, NUL bytes, sections repeated a million times, FIFOs and
// devices at the settings path. Each load runs in a child process with a
// deadline, so a load that blocks or crashes fails its row rather than the
// whole test; each must give the tariff its readable keys say, with every
// other key at its default. Load times are printed, never asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/support/child_process.h"
#include "tests/support/tariff_expect.h"
#include "tests/support/temp_folder.h"

namespace zp::robustness {
namespace {

using zp::test::ChildResult;
using zp::test::RunWithDeadline;
using zp::test::TempFolder;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// No section header here, so a case can put its own header, or a junk key, in front of these
// lines.
constexpr char kParameters[] =
    "Col1label=Local\r\nCol2label=Long distance\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\n"
    "TimeBoundary3=23\r\nRoundPeriod=60\r\n";
constexpr char kAreas[] =
    "[Area1]\r\nMarkPrice=1.5\r\nPriceWE=0.5\r\nPrice1=1\r\nPrice2=0.8\r\nPrice3=0.6\r\n"
    "[Area2]\r\nMarkPrice=2.5\r\nPriceWE=1.2\r\nPrice1=2.4\r\nPrice2=1.9\r\nPrice3=1.5\r\n";

// Writes a file in pieces, so that a test never holds a huge one in memory.
class FileWriter {
 public:
  // Binary mode keeps the CR LF pairs and NUL bytes exactly as given.
  explicit FileWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  // Closing flushes what stdio still buffers. Each maker's writer is a local, destroyed before the
  // maker returns to the test, so the load sees the finished file.
  ~FileWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Put(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    size_ += text.size();
  }
  // Repeats `unit` until the file holds at least `bytes`.
  void RepeatUntil(std::string_view unit, std::size_t bytes) {
    // `bytes` is the size of the whole file, earlier Puts included, not the amount to add. Whole
    // blocks of about 1 MiB go first, then single units, so the end is overshot by less than one
    // unit. With the 14-byte "[Parameters]\r\n" and 14 MiB, 13 blocks of 74,899 units and 74,889
    // single ones make exactly 1,048,576. An empty `unit` would never fill the block and loop for
    // ever.
    std::string block;
    while (block.size() < kMiB) block.append(unit);
    while (size_ + block.size() <= bytes) Put(block);
    while (size_ < bytes) Put(unit);
  }

 private:
  std::FILE* file_;
  // Bytes passed to Put so far; RepeatUntil measures its target against it.
  std::size_t size_ = 0;
};

// One row of the test: how to make the hostile thing, and the status and tariff its load must
// give. The tariff is written as settings text, so an empty text stands for all defaults.
struct HostileCase {
  const char* name;
  // Makes the thing to load in `folder` and returns its path.
  std::function<std::string(const std::string& folder)> make;
  // A small file that loads to the tariff expected.
  std::string expected_text;
  platform::ReadStatus expected_status;
};

// Each row has a temporary folder of its own, so all can use this one name.
std::string Settings(const std::string& folder) { return folder + "/ZonePricer.ini"; }

std::string LinkTo(const std::string& folder, const char* target) {
  std::filesystem::create_symlink(target, Settings(folder));
  return Settings(folder);
}

// Growing an empty file with ftruncate makes it read as NUL bytes up to `bytes`, without writing
// them.
std::string Sparse(const std::string& folder, std::size_t bytes) {
  const int fd = ::open(Settings(folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::perror("ftruncate");
    ::close(fd);
  }
  return Settings(folder);
}

// Must stay above kCases, whose initialisers copy it: objects in one source file are initialised
// in the order they are defined.
const std::string kExample = std::string("[Parameters]\r\n") + kParameters + kAreas;

const HostileCase kCases[] = {
    {"100 MiB: an unreadable key, 100 MiB of other keys, then the rest",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       // The filler stays in this [Parameters] section, and so do the good keys after it. The
       // expected text is the same file without filler, so 100 MiB of unknown keys must make no
       // difference.
       out.Put("[Parameters]\r\nTimeBoundary1=eight\r\n");
       out.RepeatUntil("Filler=0123456789012345678901234567890123456789012345678901234567\r\n",
                       100 * kMiB);
       out.Put(kParameters);
       out.Put(kAreas);
       return Settings(folder);
     },
     std::string("[Parameters]\r\nTimeBoundary1=eight\r\n") + kParameters + kAreas,
     platform::ReadStatus::kOk},
    {"one line of 10 MiB: a title",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       out.Put("[Parameters]\r\nCol1label=");
       // The 24 bytes already written count towards the 10 MiB, so the title is 10,485,736 bytes
       // long; the expected text holds only its first kTitleMaxBytes.
       out.RepeatUntil("x", 10 * kMiB);
       out.Put("\r\n");
       // Drops the short Col1label line, whose place the long one has taken.
       out.Put(std::string(kParameters).substr(std::strlen("Col1label=Local\r\n")));
       out.Put(kAreas);
       return Settings(folder);
     },
     "[Parameters]\r\nCol1label=" + std::string(kTitleMaxBytes, 'x') + "\r\n" +
         std::string(kParameters).substr(std::strlen("Col1label=Local\r\n")) + kAreas,
     platform::ReadStatus::kOk},
    {"one line of 10 MiB of random bytes",
     [](const std::string& folder) {
       // A fixed seed gives the same bytes on every run, so a failure can be repeated.
       std::mt19937 random(5);
       std::string block(kMiB, '\0');
       FileWriter out(Settings(folder));
       for (int i = 0; i < 10; ++i) {
         // No line end and no '[': the whole file is one key line of no section.
         for (char& c : block) {
           do {
             c = static_cast<char>(random());
           } while (c == '\r' || c == '\n' || c == '[');
         }
         out.Put(block);
       }
       return Settings(folder);
     },
     "", platform::ReadStatus::kOk},
    {"16 MiB of NUL bytes",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       // The length is given because a view made from "\0" alone would be empty, and RepeatUntil
       // would never end.
       out.RepeatUntil(std::string_view("\0", 1), 16 * kMiB);
       return Settings(folder);
     },
     "", platform::ReadStatus::kOk},
    {"a million later copies of [Area1]",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       out.Put(kExample);
       // At 32 bytes a copy this is nearly a million sections. The expected tariff is that of
       // kExample alone, so none of the nines may reach it.
       out.RepeatUntil("[AREA1]\r\nMarkPrice=9\r\nPrice1=9\r\n", 30 * kMiB);
       return Settings(folder);
     },
     kExample, platform::ReadStatus::kOk},
    {"a million empty [Parameters] before the full one",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       // Only the areas are expected: the first [Parameters] counts, though empty, and the full
       // one at the end is ignored.
       out.RepeatUntil("[Parameters]\r\n", 14 * kMiB);
       out.Put(kExample);
       return Settings(folder);
     },
     kAreas, platform::ReadStatus::kOk},
    {"a header nested a million brackets deep",
     [](const std::string& folder) {
       FileWriter out(Settings(folder));
       out.RepeatUntil("[", kMiB);
       out.Put("Parameters");
       // As many closing brackets as opening ones, 1,048,576. The expected text puts the keys
       // below in an unknown section, so they must keep their defaults.
       for (int i = 0; i < 1 << 20; ++i) out.Put("]");
       out.Put(std::string("\r\n") + kParameters + kAreas);
       return Settings(folder);
     },
     std::string("[Nested]\r\n") + kParameters + kAreas, platform::ReadStatus::kOk},
    {"a sparse file of exactly the size limit, 256 MiB",
     [](const std::string& folder) { return Sparse(folder, 256 * kMiB); }, "",
     platform::ReadStatus::kOk},
    {"a sparse file one byte over the size limit",
     [](const std::string& folder) { return Sparse(folder, 256 * kMiB + 1); }, "",
     platform::ReadStatus::kUnreadable},
    {"a FIFO with no writer",
     [](const std::string& folder) {
       ::mkfifo(Settings(folder).c_str(), 0644);
       // An ordinary open for reading would wait here until a writer came, and only the deadline
       // would end it.
       return Settings(folder);
     },
     "", platform::ReadStatus::kUnreadable},
    {"a FIFO a writer holds open, writing nothing",
     [](const std::string& folder) {
       ::mkfifo(Settings(folder).c_str(), 0644);
       // Kept open for the life of the test process and of the loading child.
       static int writer = -1;
       if (writer >= 0) ::close(writer);
       // Opening for both reading and writing succeeds at once on Linux, where a write-only
       // non-blocking open fails while there is no reader. With a writer present, a blocking read
       // waits for data instead of meeting the end of the file.
       writer = ::open(Settings(folder).c_str(), O_RDWR | O_NONBLOCK);
       return Settings(folder);
     },
     "", platform::ReadStatus::kUnreadable},
    {"a link to /dev/zero", [](const std::string& f) { return LinkTo(f, "/dev/zero"); }, "",
     platform::ReadStatus::kUnreadable},
    {"a link to /dev/urandom", [](const std::string& f) { return LinkTo(f, "/dev/urandom"); }, "",
     platform::ReadStatus::kUnreadable},
    {"a link to /dev/null", [](const std::string& f) { return LinkTo(f, "/dev/null"); }, "",
     platform::ReadStatus::kUnreadable},
    {"a folder",
     [](const std::string& folder) {
       std::filesystem::create_directory(Settings(folder));
       return Settings(folder);
     },
     "", platform::ReadStatus::kUnreadable},
};

// What the loading child sends back.
struct LoadOutcome {
  platform::ReadStatus status;
  // Crosses from child to parent as raw bytes, so it must stay trivially copyable: a string or
  // pointer in it would mean nothing in the parent.
  TTariffParams params;
  double seconds;
};

std::string Serialise(const LoadOutcome& outcome) {
  return std::string(reinterpret_cast<const char*>(&outcome), sizeof outcome);
}

using test::ExpectSameTariff;

// The parent makes the file, a child loads it and sends back a LoadOutcome, and the parent
// compares that with the tariff it loads itself from the expected text.
TEST(HostileSettingsFiles, LoadQuicklyWithDefaults) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.make(folder.path());
    // Filled by lstat, which does not follow links, so a link to a device counts as no regular
    // file and is printed as 0 bytes.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    const ChildResult child = RunWithDeadline(
        [&] {
          LoadOutcome outcome{};
          const auto began = std::chrono::steady_clock::now();
          outcome.status = LoadParamsWithReport(path, outcome.params).file;
          // Timed inside the child, so starting the process is not counted.
          outcome.seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
          return Serialise(outcome);
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(child.finished) << "the load did not finish within 120 s: it blocks";
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "the loading process crashed, status " << child.status;
    // Checked before the copy below, which would otherwise read past a short output.
    ASSERT_EQ(child.output.size(), sizeof(LoadOutcome));
    LoadOutcome got;
    std::memcpy(&got, child.output.data(), sizeof got);
    EXPECT_EQ(got.status, c.expected_status);
    TTariffParams want;
    LoadParamsFromText(c.expected_text, '.', want);
    ExpectSameTariff(got.params, want);
    std::printf("hostile file: %-66s %11lld bytes, loaded in %.3f s\n", c.name,
                S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0LL, got.seconds);
  }
}

}  // namespace
}  // namespace zp::robustness

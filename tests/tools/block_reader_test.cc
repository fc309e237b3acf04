// The block reader over a mapped call file that ends exactly where readable
// memory ends: the page after the file's last byte is inaccessible, so any
// read past the end (a short row copied by kShortCopy bytes, a number read
// by its word) faults. For every length around a whole view block and its
// kShortCopy bytes, and with or without a line end after the last row, the
// rows are read, priced and written as they are, and nothing faults.
#include "tools/zonepricer/price/block_reader.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/call_record.h"
#include "tests/support/child_process.h"
#include "tools/zonepricer/price/block_pricer.h"

namespace zp::tool {
namespace {

// The plug-in's stand-in: every call costs 2.00.
std::int32_t ZP_STDCALL CostsTwo(void* call, const double*) {
  WriteDoubleLE(static_cast<unsigned char*>(call) + TCallRecord::kCallCost, 2.0);
  return 0;
}

// `bytes` in read-only memory that ends exactly at a page boundary, with the
// page after it mapped inaccessible, as a mapped file whose size is a whole
// number of pages lies before whatever the address space holds next.
class FencedBytes {
 public:
  explicit FencedBytes(std::string_view bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes.size() + page - 1) / page;
    size_ = (pages + 1) * page;
    void* base = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    char* const fence = base_ + pages * page;
    std::memcpy(fence - bytes.size(), bytes.data(), bytes.size());
    if (::mprotect(base_, pages * page, PROT_READ) != 0 ||
        ::mprotect(fence, page, PROT_NONE) != 0) {
      return;
    }
    view_ = std::string_view(fence - bytes.size(), bytes.size());
  }
  ~FencedBytes() {
    if (base_ != nullptr) ::munmap(base_, size_);
  }
  FencedBytes(const FencedBytes&) = delete;
  FencedBytes& operator=(const FencedBytes&) = delete;

  // Empty (data() null) when the memory could not be set up.
  std::string_view view() const { return view_; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::string_view view_;
};

constexpr char kHeader[] = "date,start,duration,zone,note\n";
constexpr char kRow[] = "45000,28800,61,1.5,x";  // a Wednesday, 08:00, zone 1.5

// A call file of `bytes` bytes after its header (whole rows, the first
// one's note made longer to come out at that length, the last one with a
// line end or without) and what its rows give when priced.
struct CallFile {
  std::string text;
  std::string priced;
  long long rows = 0;
};

CallFile MakeCallFile(std::size_t bytes, bool final_line_end) {
  const std::size_t row_bytes = std::strlen(kRow) + 1;
  const std::size_t body = bytes + (final_line_end ? 0 : 1);
  CallFile file{kHeader, {}, static_cast<long long>(body / row_bytes)};
  const std::string longer_note(body % row_bytes, 'x');
  for (long long i = 0; i < file.rows; ++i) {
    const std::string note = i == 0 ? longer_note : "";
    file.text += kRow + note + "\n";
    file.priced += kRow + note + ",2.00\n";
  }
  if (!final_line_end) file.text.pop_back();
  return file;
}

// Reads `file`, mapped behind a fence, with the reader and a pricer, one
// block at a time as the tool's single thread does. Returns what differs
// from what the file should give; empty when nothing does.
std::string ReadFencedFile(const CallFile& file) {
  const FencedBytes mapped(file.text);
  if (mapped.view().data() == nullptr) return "cannot set up the fenced memory";
  std::FILE* in = ::fmemopen(const_cast<char*>(mapped.view().data()), file.text.size(), "r");
  const std::size_t header = std::strlen(kHeader);
  if (in == nullptr || std::fseek(in, static_cast<long>(header), SEEK_SET) != 0) {
    return "cannot open the memory as a file";
  }
  PriceJob job;
  job.dialect = DetectDialect(file.text);
  std::string error;
  const auto columns = ParseHeader(std::string_view(kHeader, header - 1), job.dialect, error);
  if (!columns) return error;
  job.columns = *columns;
  job.calc_price = CostsTwo;
  job.params.Area[0].MarkPrice = 1.5;
  const CsvScanner scanner(job.dialect);
  BlockReader reader(scanner, in, mapped.view(), header, job.columns.count);
  BlockPricer pricer(job);
  // A fresh block for every one asked for: an input this size takes a few.
  std::vector<std::unique_ptr<Block>> blocks;
  std::string output;
  long long calls = 0, bad_rows = 0, views = 0;
  const PriceOutcome end = reader.Run(
      {}, [&] { return blocks.emplace_back(std::make_unique<Block>()).get(); },
      [&](Block* b) {
        pricer.Price(*b);
        output.append(b->output.view());
        calls += b->totals.calls;
        bad_rows += b->totals.bad_rows;
        views += b->view != nullptr;
        return true;
      });
  std::fclose(in);
  std::string problems;
  if (end != PriceOutcome::kDone) problems += "the reader did not reach the end; ";
  if (calls != file.rows) {
    problems += std::to_string(calls) + " calls priced of " + std::to_string(file.rows) + "; ";
  }
  if (bad_rows != 0) problems += std::to_string(bad_rows) + " bad rows; ";
  if (output != file.priced) problems += "the output differs; ";
  // Only a view can reach past the file's end; the lengths here are chosen
  // so that views are made, or the case would show nothing.
  if (file.text.size() - header >= kReadBytes + kShortCopy && views == 0) problems += "no view; ";
  return problems;
}

TEST(BlockReader, AMappedFileIsNeverReadPastItsEnd) {
  // From a little less than a view block after the header to a little more
  // than a view block and its copy margin.
  for (std::size_t bytes = kReadBytes - 32; bytes <= kReadBytes + kShortCopy + 32; ++bytes) {
    for (const bool final_line_end : {true, false}) {
      const CallFile file = MakeCallFile(bytes, final_line_end);
      ASSERT_EQ(file.text.size(), std::strlen(kHeader) + bytes);
      const test::ChildResult child =
          test::RunWithDeadline([&] { return ReadFencedFile(file); }, std::chrono::seconds(30));
      const std::string name = std::to_string(bytes) + " bytes after the header, " +
                               (final_line_end ? "a line end last" : "no line end last");
      ASSERT_TRUE(child.finished) << name << ": did not finish";
      EXPECT_TRUE(WIFEXITED(child.status))
          << name << ": ended by signal " << WTERMSIG(child.status);
      EXPECT_EQ(child.output, "") << name;
    }
  }
}

}  // namespace
}  // namespace zp::tool

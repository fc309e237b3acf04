// The order in which a save's calls reach the C library, recorded in a child
// process by save_trace_shim.cc: the new text is written into a temporary
// file, flushed, closed and renamed over the settings file, and then the
// folder is flushed. Renamed before its data is flushed, the file may be
// empty after a power cut on some file systems; without the folder's flush,
// the rename itself may be lost. A save may make other calls in between (an
// owner, a lock, extended attributes): only the order of these is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/robustness/tariffs.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zp::robustness {
namespace {

struct Call {
  std::string name;                // write, fsync, fdatasync, close or rename
  std::vector<std::string> files;  // one, or for a rename where from and where to
  std::string bytes;               // of a write
};

std::vector<Call> ReadTrace(const std::string& path) {
  std::vector<Call> calls;
  std::istringstream lines(test::ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() < 2) continue;
    Call call{fields[0], {fields[1]}, {}};
    if (call.name == "rename" && fields.size() > 2) call.files.push_back(fields[2]);
    if (call.name == "write" && fields.size() > 2) call.bytes = fields[2];
    calls.push_back(call);
  }
  return calls;
}

std::string Describe(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& c : calls) {
    text += "  " + c.name;
    for (const std::string& f : c.files) text += " " + f;
    text += c.bytes.empty() ? "\n" : " (" + c.bytes + " bytes)\n";
  }
  return text;
}

// The first call in [from, to) named one of `names` on `file`.
std::optional<std::size_t> Find(const std::vector<Call>& calls, std::size_t from, std::size_t to,
                                std::initializer_list<const char*> names, const std::string& file) {
  for (std::size_t i = from; i < to && i < calls.size(); ++i) {
    for (const char* name : names) {
      if (calls[i].name == name && calls[i].files[0] == file) return i;
    }
  }
  return std::nullopt;
}

TEST(SaveOrder, WrittenFlushedClosedRenamedThenTheFolderFlushed) {
  test::TempFolder dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  const std::string file = folder + "/ZonePricer.ini";
  test::WriteFile(file, kTariffA);
  const std::string trace = folder + "/trace.txt";

  // A sanitizer build would refuse a library preloaded ahead of its runtime.
  test::Helper child({"/usr/bin/env", std::string("LD_PRELOAD=") + ZP_SAVE_TRACE_SHIM,
                      "ZP_SAVE_TRACE=" + trace, "ASAN_OPTIONS=verify_asan_link_order=0",
                      ZP_SAVE_LOOP_PATH, file, "1"});
  ASSERT_TRUE(child.running());
  EXPECT_EQ(child.Drain(), "s") << "one save, completed";
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string saved = test::ReadFile(file);
  ASSERT_NE(saved, kTariffA);

  const std::vector<Call> calls = ReadTrace(trace);
  SCOPED_TRACE("the calls recorded:\n" + Describe(calls));
  std::optional<std::size_t> rename;
  for (std::size_t i = 0; i < calls.size() && !rename; ++i) {
    if (calls[i].name == "rename" && calls[i].files.size() == 2 && calls[i].files[1] == file) {
      rename = i;
    }
  }
  ASSERT_TRUE(rename) << "the settings file was not replaced by a rename";
  const std::string temporary = calls[*rename].files[0];
  EXPECT_EQ(std::filesystem::path(temporary).parent_path().string(), folder)
      << "the temporary file lies in the settings file's folder";

  // Every byte of the new text went into the temporary file before the rename.
  std::optional<std::size_t> last_write;
  std::size_t written = 0;
  for (std::size_t i = 0; i < *rename; ++i) {
    if (calls[i].name == "write" && calls[i].files[0] == temporary) {
      last_write = i;
      written += std::stoul(calls[i].bytes);
    }
  }
  ASSERT_TRUE(last_write) << "nothing was written to " << temporary;
  EXPECT_EQ(written, saved.size());

  const auto flushed = Find(calls, *last_write + 1, *rename, {"fsync", "fdatasync"}, temporary);
  ASSERT_TRUE(flushed)
      << "the temporary file was not flushed after its last write, before the rename";
  EXPECT_TRUE(Find(calls, *flushed + 1, *rename, {"close"}, temporary))
      << "the temporary file was not closed after its flush, before the rename";
  EXPECT_FALSE(Find(calls, *rename + 1, calls.size(), {"write"}, temporary))
      << "written after the rename";
  EXPECT_TRUE(Find(calls, *rename + 1, calls.size(), {"fsync", "fdatasync"}, folder))
      << "the folder was not flushed after the rename";
}

}  // namespace
}  // namespace zp::robustness

// A file system that fails one chosen step of reading or replacing a file
// and does every other step as the system does, so that each failure branch
// of a save is an ordinary test: no full disk, no privilege, no child process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace zp::test {

enum class FileStep { kNone, kCreate, kOpen, kWrite, kSync, kClose, kRename, kSyncFolder };

struct Fault {
  FileStep step = FileStep::kNone;
  // What the failing step returns. The step is then not done at all, but for
  // a close, which releases the file and then reports the error. An empty
  // error on kWrite is a write that takes nothing and names no error.
  std::error_code error;
  // kWrite: how many bytes still go through before the writes fail.
  std::size_t write_after = 0;
  // The most that one write takes, whatever is asked (a short write).
  std::size_t write_chunk = std::numeric_limits<std::size_t>::max();
};

// Each fault applies to its own step (the later of two for one step is
// ignored).
class FaultyFileSystem final : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(std::vector<Fault> faults,
                            platform::FileSystem& system = platform::SystemFileSystem())
      : faults_(std::move(faults)), system_(system) {}

  // How many calls the faults have failed: 0 means no faulty step was reached.
  int failures() const { return failures_; }

  platform::ReadResult ReadWholeFile(const std::string& path) override {
    return system_.ReadWholeFile(path);
  }
  std::error_code CreateNew(const std::string& path, platform::NewFileAccess access,
                            platform::FileHandle& file) override {
    if (const Fault* fault = Fails(FileStep::kCreate)) return fault->error;
    return system_.CreateNew(path, access, file);
  }
  std::error_code OpenForWriting(const std::string& path, platform::FileHandle& file) override {
    if (const Fault* fault = Fails(FileStep::kOpen)) return fault->error;
    return system_.OpenForWriting(path, file);
  }
  std::error_code Write(platform::FileHandle file, std::string_view data,
                        std::size_t& written) override {
    written = 0;
    std::size_t chunk = std::numeric_limits<std::size_t>::max();
    for (const Fault& fault : faults_) chunk = std::min(chunk, fault.write_chunk);
    if (const Fault* fault = Find(FileStep::kWrite)) {
      if (written_ >= fault->write_after) {
        ++failures_;
        return fault->error;
      }
      chunk = std::min(chunk, fault->write_after - written_);
    }
    data = data.substr(0, std::max<std::size_t>(1, chunk));
    const std::error_code error = system_.Write(file, data, written);
    written_ += written;
    return error;
  }
  std::error_code Sync(platform::FileHandle file) override {
    if (const Fault* fault = Fails(FileStep::kSync)) return fault->error;
    return system_.Sync(file);
  }
  std::error_code Close(platform::FileHandle file) override {
    const std::error_code error = system_.Close(file);
    if (const Fault* fault = Fails(FileStep::kClose)) return fault->error;
    return error;
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    if (const Fault* fault = Fails(FileStep::kRename)) return fault->error;
    return system_.Rename(from, to);
  }
  std::error_code SyncFolder(const std::string& folder) override {
    if (const Fault* fault = Fails(FileStep::kSyncFolder)) return fault->error;
    return system_.SyncFolder(folder);
  }

 private:
  const Fault* Find(FileStep step) const {
    for (const Fault& fault : faults_) {
      if (fault.step == step) return &fault;
    }
    return nullptr;
  }
  // The fault for `step`, counted as a failure; null when the step works.
  const Fault* Fails(FileStep step) {
    const Fault* fault = Find(step);
    if (fault != nullptr) ++failures_;
    return fault;
  }

  std::vector<Fault> faults_;
  platform::FileSystem& system_;
  std::size_t written_ = 0;  // bytes written so far, by all writes
  int failures_ = 0;
};

}  // namespace zp::test

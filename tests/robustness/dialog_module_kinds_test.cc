// Whatever sits beside the plug-in under the dialog module's name, SetParams
// returns: a FIFO would block dlopen until some writer came, a device or a
// folder is no module. Each row runs a copy of the plug-in in a child of its
// own, since the module is looked for once per process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zp::robustness {
namespace {

using zp::test::ChildResult;
using zp::test::RunWithDeadline;
using zp::test::TempFolder;

// Init on `folder`, then SetParams, in the plug-in at `plugin`; returns
// SetParams' result as text, or why it could not be called.
std::string SetParamsResult(const std::string& plugin, const std::string& folder) {
  void* handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::string("dlopen: ") + dlerror();
  using InitFn = std::int32_t (*)(const char*, std::int32_t);
  using SetParamsFn = std::int32_t (*)(std::int32_t);
  const auto init = reinterpret_cast<InitFn>(dlsym(handle, "Init"));
  const auto set_params = reinterpret_cast<SetParamsFn>(dlsym(handle, "SetParams"));
  if (init == nullptr || set_params == nullptr) return "missing exports";
  init(folder.c_str(), 0);
  return std::to_string(set_params(0));
}

TEST(DialogModuleKinds, OnlyARegularFileIsOpened) {
  const struct {
    const char* name;
    std::function<bool(const std::string& module)> make;
  } cases[] = {
      {"fifo", [](const std::string& m) { return ::mkfifo(m.c_str(), 0755) == 0; }},
      {"folder", [](const std::string& m) { return std::filesystem::create_directory(m); }},
      {"device", [](const std::string& m) { return ::symlink("/dev/zero", m.c_str()) == 0; }},
      {"link to a fifo",
       [](const std::string& m) {
         return ::mkfifo((m + ".fifo").c_str(), 0755) == 0 &&
                ::symlink((m + ".fifo").c_str(), m.c_str()) == 0;
       }},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string plugin = dir.File("ZonePricer.so");
    std::filesystem::copy_file(ZP_PLUGIN_PATH, plugin);
    ASSERT_TRUE(c.make(dir.File("ZonePricerDialog.so"))) << c.name;
    const ChildResult child = RunWithDeadline([&] { return SetParamsResult(plugin, dir.path()); },
                                              std::chrono::seconds(10));
    if (!child.finished) {
      ADD_FAILURE() << c.name << ": SetParams blocked";
      continue;
    }
    EXPECT_EQ(child.output, "1") << c.name << ": SetParams should report no dialog";
  }
}

}  // namespace
}  // namespace zp::robustness

// A minimal host for end-to-end tests: loads the built plug-in with dlopen
// and calls its exports through a host-sized call record.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/host_record.h"
#include "tests/support/loaded_plugin.h"
#include "tests/support/temp_folder.h"

namespace zp::test {

// The built plug-in, unloaded again when the host is done with it.
struct Host : Plugin {
  Host() : Plugin(ZP_PLUGIN_PATH, true) {}
};

}  // namespace zp::test

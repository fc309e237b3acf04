// A host that has just loaded the plug-in: nothing has been initialised.
// Runs in its own process, with no display.
#include <gtest/gtest.h>

#include "tests/plugin/host.h"

namespace zp::test {
namespace {

TEST(FreshHost, PricesEveryCallAtZeroBeforeInitAndSetParamsChangesNothing) {
  Host host;
  for (double zone : {0.0, 1.5, -1.0}) {
    EXPECT_EQ(host.Price(45000, 28800, 61, zone), 0.0) << "zone " << zone;
  }
  // No display to show a dialog on: nothing to edit, nothing saved.
  EXPECT_NE(host.SetParams(0), 0);
  EXPECT_EQ(host.Price(45000, 28800, 61, 0.0), 0.0);
  EXPECT_EQ(host.Price(45000, 28800, 61, 1.5), 0.0);
}

}  // namespace
}  // namespace zp::test

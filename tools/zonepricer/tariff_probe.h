// What tariff a loaded plug-in holds, as far as a host can tell: the
// plug-in's exports give no tariff back, only the costs of calls.
#pragma once

#include "tariff/tariff_params.h"
#include "tools/zonepricer/host/plugin_library.h"

namespace zp::tool {

// Whether `calc_price` prices as `tariff` does, on probe calls that tell any
// of its fields apart: weekdays and a weekend, start times on both sides of
// the boundaries of `tariff` and of `other`, one step and many steps, at the
// zone marks of both. Two tariffs that differ only where no call can see it
// (a price no column reaches) look the same. Calls the plug-in from the
// calling thread.
bool PricesLike(CalcPriceFn calc_price, const TTariffParams& tariff, const TTariffParams& other);

}  // namespace zp::tool

/*
 * Tells which priced calls have a duration too long for 32-bit step counting, and words the
 * warning about them.
 */
#include "tools/zonepricer/price/wrapped_steps.h"

#include "tariff/calc_call_price.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

bool StepsWrap(std::int32_t duration, double zone, const TTariffParams& params) {
  // With a RoundPeriod of 60 the limit is 2147483589, as adding 59 gives 2147483648. With 1 the
  // limit itself exceeds 32 bits, so no duration reaches it.
  return PricingColumn(params, zone) != 0 && duration >= FirstWrappingDuration(params.RoundPeriod);
}

std::string WrappedStepsText(std::int32_t duration, std::string_view cost) {
  return FormatMessageText(
      Tr("the duration {1} is too long for the plug-in's 32-bit arithmetic: its charged "
         "steps wrap, and the plug-in prices the call at {2} all the same"),
      {std::to_string(duration), cost});
}

}  // namespace zp::tool

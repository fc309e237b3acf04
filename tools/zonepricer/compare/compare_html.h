// The compare command's HTML report: one self-contained page (inline CSS
// and SVG; no script, font, image or link to anything outside it), in the
// user's language, that prints on A4.
#pragma once

#include <string>

#include "tools/zonepricer/compare/compare_result.h"

namespace zp::tool {

// The page: the totals table, a bar chart of the totals per column and
// period with A beside B, a histogram of the differences per call, a week of
// 7 x 24 hours per tariff and column coloured by the price a minute, and the
// largest differences. Numbers in the text with `mark`. Pure.
std::string FormatCompareHtml(const CompareResult& result, char mark);

}  // namespace zp::tool

/*
 * Goes through the values loaded from a settings file and adds warnings about those whose effect
 * on pricing may surprise the user. The function at the end builds a short-lived ValueChecker over
 * the caller's report and collector and runs its passes once: each key by itself, then the zone
 * marks, the prices and the day boundaries. The passes work from the stored readings and params,
 * and parse a text again only to show what another decimal separator would have given. The report
 * is never changed, and its key lines, params, separator, utf8_bom and day must be filled
 * beforehand because the messages draw on them.
 */
#include "tools/zonepricer/check/value_checks.h"

#include <optional>
#include <string>
#include <variant>

#include "settings/ini_text.h"
#include "settings/number_text.h"
#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/day_cut.h"
#include "tools/zonepricer/check/separator_fix.h"
#include "tools/zonepricer/check/shown_text.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// The last hour in range, so a boundary of 24 already counts as outside.
constexpr int kLastHour = 23;

class ValueChecker {
 public:
  ValueChecker(const CheckReport& report, WarningCollector& warnings)
      : report_(report), warnings_(warnings) {}

  void Run() {
    for (LoadedKey k : kAllLoadedKeys) CheckValue(k);
    CheckMarks();
    CheckPrices();
    CheckBoundaries();
  }

 private:
  const KeyReading& Reading(LoadedKey k) const { return report_.keys[k].reading; }

  void WarnKey(CheckWarningKind kind, LoadedKey k, std::string message) {
    warnings_.Warn(kind, KeyName(Reading(k)), report_.keys[k].line, std::move(message));
  }

  std::string DefaultText(LoadedKey k) const {
    return ShownKeyValue(Reading(k).used, report_.separator);
  }

  // An unreadable or replaced value gets one warning and ends the check. Only a title goes on to
  // the length and comment tests, and it can draw both warnings.
  void CheckValue(LoadedKey k) {
    const KeyReading& r = Reading(k);
    const bool is_decimal = std::holds_alternative<double>(r.used);
    const bool is_title = std::holds_alternative<std::string>(r.used);
    if (r.outcome == KeyOutcome::kUnreadable) {
      if (is_decimal) {
        if (const auto other = OtherSeparatorOf(r, report_.separator)) {
          // The dereference relies on OtherSeparatorOf naming a separator only when the text
          // parses with it. Where the locale uses ',', a found "0.25" is reported as not read as
          // 0,25.
          const double value = *ParseIniDecimal(*r.found, *other);
          WarnKey(CheckWarningKind::kOtherSeparator, k,
                  FormatMessageText(
                      Tr("{1} is written with '{2}' as the decimal separator, but the user's "
                         "locale uses '{3}': it reads as {4} (the default), not as {5}"),
                      {QuotedSettingsText(*r.found), std::string(1, *other),
                       std::string(1, report_.separator), DefaultText(k),
                       ExactDecimal(value, report_.separator)}));
          return;
        }
      }
      std::string message = FormatMessageText(
          is_decimal ? Tr("{1} does not read as a decimal, so {2} (the default) is used")
                     : Tr("{1} does not read as an integer, so {2} (the default) is used"),
          {QuotedSettingsText(*r.found), DefaultText(k)});
      // In "12 ; peak" the tail belongs to the value and keeps it from reading as 12, which the
      // user may not expect.
      if (r.found->find_first_of(";#") != std::string::npos) {
        message += Tr("; a ';' or '#' after the value is part of it, not a comment");
      }
      WarnKey(CheckWarningKind::kUnreadableValue, k, std::move(message));
      return;
    }
    if (r.outcome == KeyOutcome::kReplaced) {
      WarnKey(
          CheckWarningKind::kReplacedValue, k,
          FormatMessageText(Tr("{1} is not a positive number of seconds, so {2} is used instead"),
                            {QuotedSettingsText(*r.found), DefaultText(k)}));
      return;
    }
    if (!is_title || !r.found) return;
    const std::string& found = *r.found;
    if (found.size() > static_cast<std::size_t>(kTitleMaxBytes)) {
      std::string message =
          FormatMessageText(Tr("the title is {1} bytes long; only its first {2} are kept"),
                            {std::to_string(found.size()), std::to_string(kTitleMaxBytes)});
      // Only a title that is valid UTF-8 as a whole can show that the cut split a character; for
      // other bytes an invalid remainder proves nothing.
      if (IsValidUtf8(found) && !IsValidUtf8(found.substr(0, kTitleMaxBytes))) {
        message += Tr(", which cuts a character in two");
      }
      WarnKey(CheckWarningKind::kTitleCut, k, std::move(message));
    }
    // The search runs on the title as loaded, not on the text found in the file.
    const std::string used = TitleToUtf8(std::get<std::string>(r.used), report_.utf8_bom);
    for (std::size_t at = used.find(';'); at != std::string::npos; at = used.find(';', at + 1)) {
      // A ';' counts only after a blank: "North ; local" is reported with "; local" quoted, while
      // "A;B" passes, as does a ';' at the very start.
      if (at > 0 && (used[at - 1] == ' ' || used[at - 1] == '\t')) {
        WarnKey(
            CheckWarningKind::kTitleComment, k,
            FormatMessageText(Tr("the title ends in {1}: text after the value is part of it, not a "
                                 "comment"),
                              {QuotedSettingsText(used.substr(at))}));
        break;
      }
    }
  }

  void CheckMarks() {
    const LoadedKey mark[kColumnCount] = {LoadedKey::kArea1MarkPrice, LoadedKey::kArea2MarkPrice};
    for (int c = 0; c < kColumnCount; ++c) {
      // A mark that was read as 0 leaves `why` empty, so the message then gives no cause beyond
      // the 0 itself.
      if (report_.params.Area[c].MarkPrice != 0) continue;
      std::string why;
      switch (Reading(mark[c]).outcome) {
        case KeyOutcome::kMissing:
          why = Tr(" (the key is missing)");
          break;
        case KeyOutcome::kUnreadable:
          why = Tr(" (its value does not read)");
          break;
        default:
          break;
      }
      WarnKey(CheckWarningKind::kZeroMark, mark[c],
              FormatMessageText(Tr("the zone mark is 0{1}, so column {2} never prices a call"),
                                {why, std::to_string(c + 1)}));
    }
    const double mark1 = report_.params.Area[0].MarkPrice;
    // Two zero marks are equal as well, but the loop above has already warned about both.
    if (mark1 != 0 && mark1 == report_.params.Area[1].MarkPrice) {
      WarnKey(CheckWarningKind::kEqualMarks, mark[0],
              FormatMessageText(
                  Tr("the same zone mark as Area2.MarkPrice ({1}): column 2 prices that zone, "
                     "so column 1 never prices a call"),
                  {ExactDecimal(mark1, report_.separator)}));
    }
  }

  void CheckPrices() {
    for (int c = 0; c < kColumnCount; ++c) {
      // PriceWE, then Price1..3, as they are read.
      const TAreaTariff& area = report_.params.Area[c];
      for (const ColumnField field : {ColumnField::kPriceWE, ColumnField::kPrice1,
                                      ColumnField::kPrice2, ColumnField::kPrice3}) {
        const double price = ColumnValue(area, field);
        // Written as a negation so that NaN, for which every comparison is false, is passed over
        // along with zero and positive prices.
        if (!(price < 0)) continue;
        // ColumnValueKey is given the column counted from 1, while Area is indexed from 0.
        WarnKey(CheckWarningKind::kNegativePrice, ColumnValueKey(c + 1, field),
                FormatMessageText(Tr("{1} is negative: calls charged at it get a negative cost"),
                                  {ExactDecimal(price, report_.separator)}));
      }
    }
  }

  void CheckBoundaries() {
    const TTariffParams& p = report_.params;
    const std::int32_t hours[] = {p.TimeBoundary1, p.TimeBoundary2, p.TimeBoundary3};
    const std::string cut =
        FormatMessageText(Tr("; the day is cut as: {1}"), {DescribeDayCut(report_.day)});
    auto named = [&](std::size_t b) {
      const KeyReading& r = Reading(TimeBoundaryKey(static_cast<int>(b)));
      std::string text = std::string(r.key) + " = " + std::to_string(hours[b]);
      if (r.outcome == KeyOutcome::kMissing) text += Tr(" (missing)");
      if (r.outcome == KeyOutcome::kUnreadable) text += Tr(" (unreadable)");
      return text;
    };
    std::optional<std::size_t> first;
    std::string outside;
    // All hours out of range share one warning, placed on the first of them: 8, 24, 30 gives a
    // single warning at the second boundary that names both 24 and 30.
    for (std::size_t b = 0; b < 3; ++b) {
      if (hours[b] >= 0 && hours[b] <= kLastHour) continue;
      if (!first) first = b;
      outside += (outside.empty() ? "" : ", ") + named(b);
    }
    if (first) {
      WarnKey(CheckWarningKind::kBoundaryRange, TimeBoundaryKey(static_cast<int>(*first)),
              Tr("outside the hours 0..23: ") + outside + cut);
    }
    std::optional<std::size_t> unordered;
    // Stops at the first boundary that is not above the one before it, equal ones included: 8, 20,
    // 18 puts the warning on the third.
    for (std::size_t b = 1; b < 3 && !unordered; ++b) {
      if (hours[b] <= hours[b - 1]) unordered = b;
    }
    if (unordered) {
      WarnKey(CheckWarningKind::kBoundaryOrder, TimeBoundaryKey(static_cast<int>(*unordered)),
              FormatMessageText(Tr("the boundaries are not ascending ({1}, {2}, {3})"),
                                {named(0), named(1), named(2)}) +
                  cut);
    }
  }

  // Both references belong to the caller and must outlive the checker.
  const CheckReport& report_;
  WarningCollector& warnings_;
};

}  // namespace

void CheckValues(const CheckReport& report, WarningCollector& warnings) {
  ValueChecker(report, warnings).Run();
}

}  // namespace zp::tool

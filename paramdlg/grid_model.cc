/*
 * Turns tariff values into the texts of the parameters grid and the operator's texts back into
 * numbers. The Fill functions load a ParamGrid, and FillGridValues also records each value text it
 * wrote, which is what later tells an edited cell from an untouched one. NoteUnreadValues adds the
 * file texts that could not be read, and CellMark weighs both records to decide on a mark. Marking
 * and reading back share one parser, so a cell marked as not a number is one whose field keeps its
 * old value. Unread texts can also be written out as plain lines and parsed again.
 */
#include "paramdlg/grid_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "settings/decimal_digits.h"
#include "settings/number_text.h"
#include "settings/title_text.h"

namespace zp {
namespace {

// Values at or above this magnitude do not fit the fixed two-decimal form
// with at most 18 significant digits before the separator.
constexpr int kFirstExponentFormPower = 18;
// Sets both where FormatCellValue rounds and how many digits it writes after the separator, padded
// with zeros.
constexpr int kCellDecimals = 2;

bool InGrid(int column, int row) {
  return column >= 0 && column < kGridColumns && row >= 0 && row < kGridRows;
}

// A label that fills its array may have no terminating zero, so the search stops at the array's
// size. The view points into the caller's array and must not outlive it.
std::string_view LabelBytes(const char (&label)[kTitleMaxBytes + 1]) {
  return std::string_view(label, strnlen(label, sizeof label));
}

// Hours 7 and 10 give "Цена 7:00-10:00". The buffer holds the longest case, two numbers of 11
// characters each.
std::string PeriodTitle(std::int32_t from_hour, std::int32_t to_hour) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Цена %d:00-%d:00", static_cast<int>(from_hour),
                static_cast<int>(to_hour));
  return buf;
}

// The digit standing for 10^power in `d`, '0' outside its digits.
char DigitAt(const DecimalDigits& d, int power) {
  // The exponent is the power of ten of the first digit. With digits 19005 and exponent 3
  // (1900.5), power -1 gives index 4, the 5, and power -2 gives index 5, past the end, so '0'.
  const int index = d.exponent - power;
  if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[index];
}

// Needs at least one digit, so a zero without digits must not come here. Digits 125 with exponent
// 20 and a comma give "1,25E20", a form CellToFloat reads back.
std::string ExponentForm(const DecimalDigits& d, char decimal_separator) {
  std::string text = d.negative ? "-" : "";
  text += d.digits[0];
  if (d.digits.size() > 1) {
    text += decimal_separator;
    text.append(d.digits, 1);
  }
  text += 'E';
  text += std::to_string(d.exponent);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\n\v\f\r");
  // A text of nothing but blanks becomes empty, which CellToFloat reads as zero.
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The number ReadGridValues takes from a cell's text, if any.
std::optional<double> CellNumber(const std::string& text) {
  std::optional<double> value = CellToFloat(text);
  // CellToFloat refuses anything after the number, so "12 " fails at first and reads as 12 here.
  // Leading blanks are not cut: CellToFloat itself skips spaces there, but not tabs.
  if (!value) value = CellToFloat(WithoutTrailingBlanks(text));
  return value;
}

// A text that is no number leaves the field as it was; an empty one sets it to zero.
void ReadCell(const std::string& text, double& field) {
  if (const std::optional<double> value = CellNumber(text)) field = *value;
}

// A text inside Russian quotation marks, cut where a tooltip line would get
// too long to read.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMaxQuotedBytes = 60;
  std::string quoted = "«";
  if (text.size() <= kMaxQuotedBytes) {
    quoted += text;
  } else {
    // text[cut] is the first byte left out. If it continues a character, the cut moves back to
    // that character's start: with a two-byte letter in bytes 59 and 60, the quotation ends after
    // byte 58.
    std::size_t cut = kMaxQuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    quoted += text.substr(0, cut);
    quoted += "…";
  }
  return quoted + "»";
}

std::string SeparatorLine(char decimal_separator) {
  std::string line = "Десятичный знак на этом компьютере: ";
  line += Quoted(std::string(1, decimal_separator));
  line += " (например, 1900";
  line += decimal_separator;
  line += "50).";
  return line;
}

}  // namespace

// Column 0 and row 0 hold the titles, so values begin at 1 in both directions.
bool IsValueCell(int column, int row) { return InGrid(column, row) && column >= 1 && row >= 1; }

// Outside the grid this gives one shared empty string. Inside, the reference is to the live cell
// and shows what a later SetCell puts there.
const std::string& ParamGrid::Cell(int column, int row) const {
  static const std::string kNoCell;
  return InGrid(column, row) ? cells_[column][row] : kNoCell;
}

// Titles can be set as well; a position outside the grid is ignored. The record of the filled text
// is not touched, which is what lets IsEdited see the change.
void ParamGrid::SetCell(int column, int row, std::string_view text) {
  if (InGrid(column, row)) cells_[column][row] = text;
}

// Compares texts, not numbers: retyping the original text makes the cell unedited again, while
// "5,0" in place of "5,00" counts as an edit. A value cell that was never filled counts as edited.
bool ParamGrid::IsEdited(int column, int row) const {
  if (!IsValueCell(column, row)) return false;
  const std::optional<std::string>& filled = filled_[column][row];
  return !filled || *filled != cells_[column][row];
}

void ParamGrid::NoteUnreadValue(int column, int row, UnreadValueText unread) {
  if (IsValueCell(column, row)) unread_[column][row] = std::move(unread);
}

// The pointer leads into the grid, so it must not outlive it; null means a title cell or one never
// filled.
const std::string* ParamGrid::FilledText(int column, int row) const {
  if (!IsValueCell(column, row) || !filled_[column][row]) return nullptr;
  return &*filled_[column][row];
}

const UnreadValueText* ParamGrid::UnreadValue(int column, int row) const {
  if (!IsValueCell(column, row) || !unread_[column][row]) return nullptr;
  return &*unread_[column][row];
}

void FillGridTitles(ParamGrid& grid, TTariffParams params, bool utf8_file) {
  grid.SetCell(0, 0, "");
  grid.SetCell(1, 0, TitleToUtf8(LabelBytes(params.Col1label), utf8_file));
  grid.SetCell(2, 0, TitleToUtf8(LabelBytes(params.Col2label), utf8_file));
  grid.SetCell(0, kMarkRow, "Метка зоны");
  grid.SetCell(0, kFirstPriceRow, PeriodTitle(params.TimeBoundary1, params.TimeBoundary2));
  grid.SetCell(0, kFirstPriceRow + 1, PeriodTitle(params.TimeBoundary2, params.TimeBoundary3));
  // The last period runs over midnight back to the first boundary: with boundaries 7, 10 and 22
  // its title is "Цена 22:00-7:00".
  grid.SetCell(0, kFirstPriceRow + 2, PeriodTitle(params.TimeBoundary3, params.TimeBoundary1));
  grid.SetCell(0, kWeekendRow, "Выходные");
  grid.SetNote(CalendarNote(params));
}

std::string CalendarNote(const TTariffParams& params) {
  // An empty note keeps the form's note label hidden.
  if (params.HolidayCount == 0 && params.WorkdayCount == 0) return "";
  return "Праздников: " + std::to_string(params.HolidayCount) +
         ", перенесённых рабочих дней: " + std::to_string(params.WorkdayCount);
}

void FillGridValues(ParamGrid& grid, TTariffParams params, char decimal_separator) {
  // Kept with the grid because CellMarkText later names this separator to the operator.
  grid.decimal_separator_ = decimal_separator;
  for (int column = 1; column <= kColumnCount; ++column) {
    const TAreaTariff& area = params.Area[column - 1];
    const auto fill = [&](int row, double value) {
      grid.SetCell(column, row, FormatCellValue(value, decimal_separator));
      // Taken from the cell just written, so right after the fill no value cell counts as edited.
      grid.filled_[column][row] = grid.Cell(column, row);
    };
    fill(kMarkRow, area.MarkPrice);
    for (int period = 0; period < kPeriodCount; ++period) {
      fill(kFirstPriceRow + period, area.Price[period]);
    }
    fill(kWeekendRow, area.PriceWE);
  }
}

namespace {

// The grid row that shows `field`.
int FieldRow(ColumnField field) {
  switch (field) {
    case ColumnField::kMarkPrice:
      return kMarkRow;
    case ColumnField::kPriceWE:
      return kWeekendRow;
    default:
      // Relies on the price fields being numbered one after another from kPrice1, in the order of
      // the grid's rows.
      return kFirstPriceRow + static_cast<int>(field) - static_cast<int>(ColumnField::kPrice1);
  }
}

}  // namespace

// Only attaches the texts and changes no cell. The position in the array comes from
// ColumnValueIndex, so the array must be laid out by that same function.
void NoteUnreadValues(ParamGrid& grid, const UnreadValueTexts& unread, bool utf8_file) {
  for (int column = 1; column <= kColumnCount; ++column) {
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const auto field = static_cast<ColumnField>(f);
      const std::optional<UnreadValueText>& value = unread[ColumnValueIndex(column, field)];
      if (!value) continue;
      grid.NoteUnreadValue(column, FieldRow(field),
                           {TitleToUtf8(value->text, utf8_file), value->line});
    }
  }
}

std::string UnreadValuesToText(const UnreadValueTexts& values) {
  // A value's text holds no line end, as it comes from one line of the
  // file; it may hold tabs, which is why it goes last.
  constexpr std::size_t kMaxTextBytes = 256;
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    text += std::to_string(i) + '\t' + std::to_string(values[i]->line) + '\t' +
            values[i]->text.substr(0, kMaxTextBytes) + '\n';
  }
  return text;
}

// Lines that do not fit the format are skipped and the rest still count. If an index comes twice,
// the later line wins.
UnreadValueTexts UnreadValuesFromText(std::string_view text) {
  UnreadValueTexts values;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The line end is dropped together with the line; a last line without one is taken as well,
    // and the loop ends on empty text.
    text.remove_prefix(end == text.size() ? end : end + 1);
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    std::size_t index = 0;
    std::size_t number = 0;
    const auto [index_end, index_error] = std::from_chars(line.data(), line.data() + tab1, index);
    const auto [line_end, line_error] =
        std::from_chars(line.data() + tab1 + 1, line.data() + tab2, number);
    // Both numbers must fill their fields completely, so "12x" or an empty field drops the line.
    // The index is checked against the array's size before it is used.
    if (index_error != std::errc{} || line_error != std::errc{} ||
        index_end != line.data() + tab1 || line_end != line.data() + tab2 ||
        index >= values.size()) {
      continue;
    }
    values[index] = UnreadValueText{std::string(line.substr(tab2 + 1)), number};
  }
  return values;
}

// The caller passes params with its current values in place, since a cell whose text is no number
// leaves its field untouched.
void ReadGridValues(const ParamGrid& grid, TTariffParams& params) {
  for (int column = 1; column <= kColumnCount; ++column) {
    TAreaTariff& area = params.Area[column - 1];
    if (grid.IsEdited(column, kMarkRow)) ReadCell(grid.Cell(column, kMarkRow), area.MarkPrice);
    for (int period = 0; period < kPeriodCount; ++period) {
      ReadCell(grid.Cell(column, kFirstPriceRow + period), area.Price[period]);
    }
    ReadCell(grid.Cell(column, kWeekendRow), area.PriceWE);
  }
}

// Reports changes of text, so a cell edited into something that is no number is in the set too,
// although its field keeps the old value.
ColumnValueSet EditedValues(const ParamGrid& grid) {
  ColumnValueSet edited;
  for (int column = 1; column <= kColumnCount; ++column) {
    edited[ColumnValueIndex(column, ColumnField::kMarkPrice)] = grid.IsEdited(column, kMarkRow);
    for (int period = 0; period < kPeriodCount; ++period) {
      edited[ColumnValueIndex(column, PriceField(period))] =
          grid.IsEdited(column, kFirstPriceRow + period);
    }
    edited[ColumnValueIndex(column, ColumnField::kPriceWE)] = grid.IsEdited(column, kWeekendRow);
  }
  return edited;
}

CellMarkKind CellMark(const ParamGrid& grid, int column, int row) {
  if (!IsValueCell(column, row)) return CellMarkKind::kNone;
  // Checked before the text is parsed, because such a cell shows a default that reads perfectly
  // well. An edit ends this mark, and typing the default back brings it up again.
  if (!grid.IsEdited(column, row) && grid.UnreadValue(column, row) != nullptr) {
    return CellMarkKind::kUnreadFromFile;
  }
  return CellNumber(grid.Cell(column, row)) ? CellMarkKind::kNone : CellMarkKind::kNotANumber;
}

std::string CellMarkText(const ParamGrid& grid, int column, int row) {
  const char separator = grid.DecimalSeparator();
  switch (CellMark(grid, column, row)) {
    case CellMarkKind::kNone:
      return {};
    case CellMarkKind::kNotANumber: {
      std::string text = Quoted(grid.Cell(column, row)) + " — не число.\n";
      // The text FillGridValues wrote shows the value the field keeps.
      const std::string* filled = grid.FilledText(column, row);
      text += filled != nullptr ? "При OK останется прежнее значение: " + *filled + ".\n"
                                : "При OK останется прежнее значение.\n";
      return text + SeparatorLine(separator);
    }
    case CellMarkKind::kUnreadFromFile: {
      // Never null here, because CellMark gives this kind only when the grid has an unread text
      // for the cell.
      const UnreadValueText& unread = *grid.UnreadValue(column, row);
      std::string text = "Значение в файле не прочитано: строка " + std::to_string(unread.line) +
                         ", " + Quoted(unread.text) + ".\n";
      text += "Показано значение по умолчанию " + grid.Cell(column, row) +
              "; OK оставит эту строку файла как есть.\n";
      return text + SeparatorLine(separator);
    }
  }
  return {};
}

std::string FormatCellValue(double value, char decimal_separator) {
  // CellToFloat reads none of these words, so such a cell is marked as not a number and its field
  // keeps its value unless the operator types a number.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  DecimalDigits d = ToDecimal18(value);
  if (!d.IsZero() && d.exponent >= kFirstExponentFormPower) {
    return ExponentForm(d, decimal_separator);
  }
  // The second argument counts significant digits: those before the separator, exponent + 1, plus
  // the decimals. For 1234.567 the exponent is 3, so 6 digits are kept and the text is 1234,57.
  d = RoundHalfAway(d, d.exponent + 1 + kCellDecimals);
  std::string text = d.negative ? "-" : "";
  // Starting at power 0 or higher puts a zero before the separator for small values: 0.05 has
  // exponent -2 and comes out as 0,05.
  for (int power = d.exponent > 0 ? d.exponent : 0; power >= 0; --power) {
    text += DigitAt(d, power);
  }
  text += decimal_separator;
  for (int power = -1; power >= -kCellDecimals; --power) text += DigitAt(d, power);
  return text;
}

// Accepts leading spaces, a sign, digits with a comma or a point, and an exponent, and nothing
// after them. Either separator works, whichever one the grid shows.
std::optional<double> CellToFloat(std::string_view cell) {
  std::string text(cell);
  // Only the first comma is replaced, so "1,900,50" stops at the second one and is refused.
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';

  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  // An empty or blank cell counts as zero, not as an error.
  if (i == n) return 0.0;

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const std::size_t int_begin = i;
  while (i < n && IsDigit(text[i])) ++i;
  const std::string_view int_digits = std::string_view(text).substr(int_begin, i - int_begin);
  bool has_point = false;
  std::string_view frac_digits;
  if (i < n && text[i] == '.') {
    has_point = true;
    const std::size_t frac_begin = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    frac_digits = std::string_view(text).substr(frac_begin, i - frac_begin);
  }
  // A separator alone is enough: "," reads as zero, while "-" or a word is refused.
  if (int_digits.empty() && !has_point) return std::nullopt;
  bool exponent_negative = false;
  std::string_view exponent_digits;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < n && IsDigit(text[i])) ++i;
    exponent_digits = std::string_view(text).substr(exp_begin, i - exp_begin);
    if (exponent_digits.empty()) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  const double zero = negative ? -0.0 : 0.0;
  const bool mantissa_zero = int_digits.find_first_not_of('0') == std::string_view::npos &&
                             frac_digits.find_first_not_of('0') == std::string_view::npos;
  // Returned before the exponent is looked at, so "0E999" is zero and not a number out of range.
  // The sign is kept: "-0" gives negative zero.
  if (mantissa_zero) return zero;

  // from_chars wants at least one digit before the point and no plus sign.
  std::string literal(int_digits.empty() ? std::string_view("0") : int_digits);
  literal += '.';
  literal += frac_digits;
  if (!exponent_digits.empty()) {
    // A plus sign in the exponent is dropped; "1,5E+3" is handed over as 1.5e3.
    literal += exponent_negative ? "e-" : "e";
    literal += exponent_digits;
  }
  double magnitude = 0.0;
  const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), magnitude,
                                         std::chars_format::general);
  // from_chars reports too large and too small with the same code, so the digits decide. "1E400"
  // is refused, whereas "1E-400" becomes zero with its sign.
  if (ec == std::errc::result_out_of_range) {
    if (IsTooLargeForDouble(int_digits, frac_digits, exponent_digits, exponent_negative)) {
      return std::nullopt;
    }
    return zero;
  }
  if (ec != std::errc{} || end != literal.data() + literal.size()) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

}  // namespace zp

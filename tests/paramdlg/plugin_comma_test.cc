// The built ZonePricer.so under a locale whose decimal separator is a comma
// (ru_RU), with a settings file written where it is a point: its fractional
// values do not read and hold 0. The operator's OK must not write those 0s
// over the file's text. Runs in a process of its own, as the separator is
// fixed when the library loads.
#include <gtest/gtest.h>

#include <QTableView>
#include <string>
#include <vector>

#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"

namespace zp {
namespace {

using testing::DriveModals;
using testing::kEightAm;
using testing::kWednesday;
using testing::Plugin;
using testing::Press;
using testing::ReadFile;
using testing::TempFolder;
using testing::Type;

// Written with points, mixed line ends, UTF-8 titles without a byte-order mark.
constexpr char kPointTariff[] =
    "[Parameters]\r\n"
    "Col1label=Город\r\n"
    "Col2label=Межгород\r\n"
    "TimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n"
    "\r\n"
    "[Area1]\r\n"
    "MarkPrice=1.5\r\n"
    "PriceWE=0.5\n"
    "Price1=1\r\n"
    "Price2 = 0.8 ; evening\r\n"
    "Price3=0.6\r\n"
    "\r\n"
    "[Area2]\r\n"
    "MarkPrice=2.5\r\n"
    "PriceWE=1.2\r\n"
    "Price1=2.4\r\n"
    "Price2=1.9\r\n"
    "Price3=1.5";

// The text's lines, each with its own line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

struct LineChange {
  std::size_t line;  // 1-based
  std::string before, after;
};

// The lines that differ, for two texts with the same number of lines.
std::vector<LineChange> ChangedLines(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = Lines(before), b = Lines(after);
  EXPECT_EQ(a.size(), b.size()) << after;
  std::vector<LineChange> changes;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) changes.push_back({i + 1, a[i], b[i]});
  }
  return changes;
}

QString GridText(QWidget& dialog, int column, int row) {
  auto* grid = dialog.findChild<QTableView*>("StringGrid1");
  if (grid == nullptr) return "(no grid)";
  return grid->model()->index(row, column).data().toString();
}

class CommaLocaleTest : public testing::QtTest {
 protected:
  void Load(const std::string& text) {
    folder_.Write("ZonePricer.ini", text);
    plugin_.Init(folder_.path().c_str(), 0);
  }

  int SetParams(testing::ModalStep step) {
    int result = -1;
    DriveModals([&] { result = plugin_.SetParams(0); }, {std::move(step)});
    return result;
  }

  std::string SettingsText() const { return ReadFile(folder_.File("ZonePricer.ini")); }

  TempFolder folder_{"comma"};
  Plugin plugin_{ZP_PLUGIN_PATH};
};

TEST_F(CommaLocaleTest, EditingOneCellChangesExactlyOneLine) {
  Load(kPointTariff);
  EXPECT_EQ(SetParams([](QWidget& dialog) {
              EXPECT_EQ(GridText(dialog, 1, 0), QString::fromUtf8("Город"));
              EXPECT_EQ(GridText(dialog, 2, 0), QString::fromUtf8("Межгород"));
              EXPECT_EQ(GridText(dialog, 1, 1), "0,00") << "1.5 does not read here";
              EXPECT_EQ(GridText(dialog, 1, 2), "1,00");
              Press(Qt::Key_Down);  // column 1, Price1
              Type("2,75");
              Press(Qt::Key_Return);
            }),
            0);
  const std::vector<LineChange> changes = ChangedLines(kPointTariff, SettingsText());
  ASSERT_EQ(changes.size(), 1u) << SettingsText();
  EXPECT_EQ(changes[0].line, 12u);
  EXPECT_EQ(changes[0].after, "Price1=2,75\r\n");
  // In force: the mark that did not read still holds its default, as loaded.
  EXPECT_DOUBLE_EQ(plugin_.Price(kWednesday, kEightAm, 61, 1.5), 0.0);

  // OK again without an edit writes nothing new.
  const std::string saved = SettingsText();
  EXPECT_EQ(SetParams([](QWidget&) { Press(Qt::Key_Return); }), 0);
  EXPECT_EQ(SettingsText(), saved);
}

TEST_F(CommaLocaleTest, AValueThatDidNotReadIsSavedOnceTheOperatorTypesIt) {
  Load(kPointTariff);
  EXPECT_EQ(SetParams([](QWidget&) {
              Type("1,5");  // column 1's zone mark, which did not read
              for (int i = 0; i < 4; ++i) Press(Qt::Key_Down);
              Type("0,5");  // the same weekend price, typed in this locale's notation
              Press(Qt::Key_Return);
            }),
            0);
  const std::vector<LineChange> changes = ChangedLines(kPointTariff, SettingsText());
  ASSERT_EQ(changes.size(), 2u) << SettingsText();
  EXPECT_EQ(changes[0].after, "MarkPrice=1,5\r\n");
  EXPECT_EQ(changes[1].after, "PriceWE=0,5\n");
  EXPECT_DOUBLE_EQ(plugin_.Price(kWednesday, kEightAm, 61, 1.5), 2.0);
  plugin_.Init(folder_.path().c_str(), 0);
  EXPECT_DOUBLE_EQ(plugin_.Price(kWednesday, kEightAm, 61, 1.5), 2.0) << "read back";
}

TEST_F(CommaLocaleTest, TitlesOfAUtf8FileWithAByteOrderMarkAndOfAWindows1251File) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\n"},
      {"Windows-1251",
       "[Parameters]\r\nCol1label=\xC3\xEE\xF0\xEE\xE4\r\n"
       "Col2label=\xCC\xE5\xE6\xE3\xEE\xF0\xEE\xE4\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file);
    EXPECT_EQ(SetParams([](QWidget& dialog) {
                EXPECT_EQ(GridText(dialog, 1, 0), QString::fromUtf8("Город"));
                EXPECT_EQ(GridText(dialog, 2, 0), QString::fromUtf8("Межгород"));
                Press(Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(SettingsText(), c.file);
  }
}

}  // namespace
}  // namespace zp

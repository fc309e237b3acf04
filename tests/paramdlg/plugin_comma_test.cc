// The built ZonePricer.so under a locale whose decimal separator is a comma
// (ru_RU), with a settings file written where it is a point: its fractional
// values do not read and hold 0. The operator's OK must not write those 0s
// over the file's text. Runs in a process of its own, as the separator is
// fixed when the library loads.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTableView>

#include <string>
#include <vector>

#include "tests/cases/point_tariff.h"
#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"

namespace zp {
namespace {

using test::ChangedLines;
using test::DriveModals;
using test::GridText;
using test::kEightAm;
using test::kPointTariff;
using test::kWednesday;
using test::LineChange;
using test::Plugin;
using test::Press;
using test::ReadFile;
using test::TempFolder;
using test::Type;

class CommaLocaleTest : public test::QtTest {
 protected:
  void Load(const std::string& text) {
    folder_.Write("ZonePricer.ini", text);
    plugin_.Init(folder_.path().c_str(), 0);
  }

  int SetParams(test::ModalStep step) {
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
  EXPECT_EQ(changes[0].before, "Price1=1\r\n");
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

// The values that did not read are marked from the moment the dialog opens,
// their tooltips quoting the file; a value that read is not.
TEST_F(CommaLocaleTest, ValuesThatDidNotReadFromTheFileAreMarked) {
  Load(kPointTariff);
  EXPECT_EQ(SetParams([](QWidget& dialog) {
              auto* grid = dialog.findChild<QTableView*>("StringGrid1");
              ASSERT_NE(grid, nullptr);
              const auto tip = [&](int column, int row) {
                return grid->model()->index(row, column).data(Qt::ToolTipRole).toString();
              };
              EXPECT_TRUE(tip(1, 1).contains(QString::fromUtf8("строка 10, «1.5»")))
                  << tip(1, 1).toStdString();
              EXPECT_TRUE(tip(1, 1).contains(QString::fromUtf8("на этом компьютере: «,»")));
              EXPECT_TRUE(tip(1, 2).isEmpty()) << "Price1=1 read";
              EXPECT_TRUE(tip(2, 4).contains(QString::fromUtf8("строка 21, «1.5»")));
              Press(Qt::Key_Escape);
            }),
            0);
  EXPECT_EQ(SettingsText(), kPointTariff);
}

// The save error's cause in the user's language.
TEST_F(CommaLocaleTest, TheSaveErrorGivesItsCauseInRussian) {
  const std::string missing = folder_.File("missing");
  plugin_.Init(missing.c_str(), 0);
  std::string message;
  int result = -1;
  DriveModals([&] { result = plugin_.SetParams(0); }, {[](QWidget&) {
                                                         Type("3");
                                                         Press(Qt::Key_Return);
                                                       },
                                                       [&](QWidget& modal) {
                                                         auto* box =
                                                             qobject_cast<QMessageBox*>(&modal);
                                                         ASSERT_NE(box, nullptr);
                                                         message = box->text().toStdString();
                                                         Press(Qt::Key_Return);
                                                       }});
  EXPECT_EQ(result, 2);
  EXPECT_EQ(message, "Unable to write to " + missing +
                         "/ZonePricer.ini\n"
                         "Причина: Нет такого файла или каталога");
}

}  // namespace
}  // namespace zp

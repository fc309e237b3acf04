// The built ZonePricer.so end to end, loaded with dlopen by a host that runs
// its own QApplication (offscreen): SetParams opens the dialog, the test
// types into it, and the tariff is checked through CalcPrice and the file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <filesystem>
#include <string>

#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"
#include "tests/support/example_tariff.h"
#include "tests/support/long_folder.h"

namespace zp {
namespace {

using testing::DriveModals;
using testing::GridText;
using testing::kDialogTariff;
using testing::kEightAm;
using testing::kWednesday;
using testing::Plugin;
using testing::Press;
using testing::ReadFile;
using testing::TempFolder;
using testing::Type;

constexpr double kMark1 = 0.125;  // column 1's zone mark in kDialogTariff
constexpr int kTenMinutes = 600;

// The value of `key` in `[section]` of INI text; "(missing)" when absent.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::string current;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    begin = end + 1;
    if (!line.empty() && line.front() == '[') {
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "(missing)";
}

// A step for the message box that follows a failed save.
testing::ModalStep ExpectSaveError(std::string* text) {
  return [text](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << modal.metaObject()->className();
    *text = box->text().toStdString();
    Press(Qt::Key_Return);
  };
}

class PluginDialogTest : public testing::QtTest {
 protected:
  PluginDialogTest() {
    folder_.Write("ZonePricer.ini", kDialogTariff);
    plugin_.Init(folder_.path().c_str(), 0);
  }

  // SetParams with `steps` handling the windows it opens.
  int SetParams(std::vector<testing::ModalStep> steps) {
    int result = -1;
    DriveModals([&] { result = plugin_.SetParams(0); }, std::move(steps));
    return result;
  }

  double TenMinuteCall(double zone) const {
    return plugin_.Price(kWednesday, kEightAm, kTenMinutes, zone);
  }

  std::string SettingsText() const { return ReadFile(folder_.File("ZonePricer.ini")); }

  TempFolder folder_{"plugin"};
  Plugin plugin_{ZP_PLUGIN_PATH};
};

TEST_F(PluginDialogTest, TypedPriceThenEnterIsInForceAndSaved) {
  ASSERT_DOUBLE_EQ(TenMinuteCall(kMark1), 12.37);
  const int result = SetParams({[](QWidget& dialog) {
    EXPECT_EQ(GridText(dialog, 1, 0), "Local");
    EXPECT_EQ(GridText(dialog, 0, 2), QString::fromUtf8("Цена 8:00-20:00"));
    Press(Qt::Key_Down);
    Type("2.75");
    Press(Qt::Key_Enter);
  }});
  EXPECT_EQ(result, 0);
  // The unedited mark still matches the host's zone price 0.125 exactly.
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 27.5);
  const std::string text = SettingsText();
  EXPECT_EQ(IniValue(text, "Area1", "Price1"), "2.75");
  EXPECT_EQ(IniValue(text, "Area1", "MarkPrice"), "0.125");
  EXPECT_EQ(IniValue(text, "Parameters", "Col1label"), "Local");
  plugin_.Init(folder_.path().c_str(), 0);
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 27.5) << "read back from the file";
}

TEST_F(PluginDialogTest, OkWithoutEditsStoresThePricesAsShown) {
  EXPECT_EQ(SetParams({[](QWidget&) { Press(Qt::Key_Return); }}), 0);
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 12.4);
  const std::string text = SettingsText();
  EXPECT_EQ(IniValue(text, "Area1", "Price1"), "1.24");
  EXPECT_EQ(IniValue(text, "Area1", "MarkPrice"), "0.125");
  EXPECT_EQ(IniValue(text, "Area2", "Price3"), "1.5");
}

// A zone mark of more than fifteen digits stays as the file writes it, so
// that after OK it still equals the zone price the host sends.
TEST_F(PluginDialogTest, APreciseMarkKeepsItsLineAfterOk) {
  constexpr double kPreciseMark = 1.2345678901234567;
  std::string precise = kDialogTariff;
  precise.replace(precise.find("MarkPrice=0.125"), 15, "MarkPrice=1.2345678901234567");
  folder_.Write("ZonePricer.ini", precise);
  plugin_.Init(folder_.path().c_str(), 0);
  ASSERT_DOUBLE_EQ(TenMinuteCall(kPreciseMark), 12.37);
  struct Case {
    const char* name;
    testing::ModalStep step;
    double ten_minutes;
  };
  const Case cases[] = {
      {"nothing edited", [](QWidget&) { Press(Qt::Key_Return); }, 12.4},
      {"another cell edited",
       [](QWidget&) {
         Press(Qt::Key_Down);
         Type("2.75");
         Press(Qt::Key_Return);
       },
       27.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetParams({c.step}), 0) << c.name;
    EXPECT_EQ(IniValue(SettingsText(), "Area1", "MarkPrice"), "1.2345678901234567") << c.name;
    plugin_.Init(folder_.path().c_str(), 0);
    EXPECT_DOUBLE_EQ(TenMinuteCall(kPreciseMark), c.ten_minutes) << c.name << ", read back";
  }
}

TEST_F(PluginDialogTest, EscapeInTheMiddleOfAnEditChangesNothing) {
  EXPECT_EQ(SetParams({[](QWidget&) {
              Press(Qt::Key_Down);
              Type("9");
              Press(Qt::Key_Escape);
            }}),
            0);
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 12.37);
  EXPECT_EQ(SettingsText(), kDialogTariff);
}

TEST_F(PluginDialogTest, ClosingTheWindowChangesNothing) {
  EXPECT_EQ(SetParams({[](QWidget& dialog) {
              Press(Qt::Key_Down);
              Type("9");
              dialog.close();
            }}),
            0);
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 12.37);
  EXPECT_EQ(SettingsText(), kDialogTariff);
}

TEST_F(PluginDialogTest, SaveIntoAMissingFolderShowsTheErrorAndKeepsTheValuesInForce) {
  const std::string missing = folder_.File("missing");
  plugin_.Init(missing.c_str(), 0);  // no file: boundaries 0, so calls fall in period 3
  std::string message;
  const int result = SetParams({[](QWidget&) {
                                  Type("3");
                                  for (int i = 0; i < 3; ++i) Press(Qt::Key_Down);
                                  Type("2");
                                  Press(Qt::Key_Return);
                                },
                                ExpectSaveError(&message)});
  EXPECT_NE(result, 0);
  EXPECT_NE(message.find("Unable to write to"), std::string::npos) << message;
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  // The cause on the line after, in the user's language (here C: English).
  EXPECT_EQ(message.substr(message.find('\n')), "\nПричина: No such file or directory") << message;
  EXPECT_DOUBLE_EQ(TenMinuteCall(3.0), 20.0);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The longest settings path Init keeps is the one a save writes to: loading
// and saving end at the same length.
TEST_F(PluginDialogTest, TheLongestPathKeptIsSavedToo) {
  const struct {
    const char* name;
    std::size_t path_bytes;
    bool saved;
  } cases[] = {
      {"255 bytes, the longest path kept", 255, true},
      {"256 bytes, one too many: nowhere to save", 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder base("dialog-limit");
    const std::string folder = test::FolderWithSettingsPathOf(base.path(), c.path_bytes);
    const std::string path = folder + "/ZonePricer.ini";
    ASSERT_EQ(path.size(), c.path_bytes);
    test::WriteFile(path, test::kExampleTariffIni);
    plugin_.Init(folder.c_str(), 0);
    // Column 1's Price1, 1 in the example, becomes 2.75.
    std::vector<testing::ModalStep> steps = {[](QWidget&) {
      Press(Qt::Key_Down);
      Type("2.75");
      Press(Qt::Key_Return);
    }};
    std::string message;
    if (!c.saved) steps.push_back(ExpectSaveError(&message));
    const int result = SetParams(std::move(steps));
    if (c.saved) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(IniValue(ReadFile(path), "Area1", "Price1"), "2.75");
      // Ten minutes at 08:00 on a Wednesday in zone 1.5: 10 x 2.75.
      EXPECT_DOUBLE_EQ(TenMinuteCall(1.5), 27.5);
      plugin_.Init(folder.c_str(), 0);
      EXPECT_DOUBLE_EQ(TenMinuteCall(1.5), 27.5) << "read back from the file";
    } else {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(message.rfind("Unable to write to " + path, 0), 0u) << message;
      EXPECT_EQ(ReadFile(path), test::kExampleTariffIni);
    }
  }
}

TEST_F(PluginDialogTest, SetParamsBeforeInitShowsZerosAndReportsThatNothingCanBeSaved) {
  // A copy is a library of its own, not yet initialised.
  const TempFolder installed("fresh");
  installed.CopyIn(ZP_DIALOG_MODULE_PATH);
  const Plugin fresh(installed.CopyIn(ZP_PLUGIN_PATH));
  std::string message;
  int result = -1;
  DriveModals([&] { result = fresh.SetParams(0); },
              {[](QWidget& dialog) {
                 EXPECT_EQ(GridText(dialog, 1, 0), "");
                 EXPECT_EQ(GridText(dialog, 1, 1), "0.00");
                 EXPECT_EQ(GridText(dialog, 0, 2), QString::fromUtf8("Цена 0:00-0:00"));
                 Press(Qt::Key_Return);
               },
               ExpectSaveError(&message)});
  EXPECT_NE(result, 0);
  EXPECT_FALSE(message.empty());
}

TEST_F(PluginDialogTest, DialogModuleMissingReturnsNonZeroAndChangesNothing) {
  const TempFolder installed("nodialog");
  const Plugin alone(installed.CopyIn(ZP_PLUGIN_PATH));
  alone.Init(folder_.path().c_str(), 0);
  int result = -1;
  DriveModals([&] { result = alone.SetParams(0); }, {});
  EXPECT_EQ(result, 1);
  EXPECT_DOUBLE_EQ(alone.Price(kWednesday, kEightAm, kTenMinutes, kMark1), 12.37);
  EXPECT_EQ(SettingsText(), kDialogTariff);
}

// The office calendar between [Parameters] and [Area1], with odd spacing, a
// comment, a date that does not read and CRLF line ends amid LF ones:
// 15.03.2023 (kWednesday) is a holiday, priced at the weekend price 0.5.
const std::string kHolidays =
    "[ Holidays ]\r\n  Days = 08.03, 31.02 ,15.03.2023\r\n; moved days of 2025\n"
    "Workdays=01.11.2025\n\n";

std::string WithCalendar() {
  std::string text = kDialogTariff;
  text.insert(text.find("[Area1]"), kHolidays);
  return text;
}

// The dialog says how many dates the calendar sets; OK writes the column
// values and leaves [Holidays] byte for byte; the calendar stays in force,
// before and after the next Init.
TEST_F(PluginDialogTest, TheCalendarIsCountedKeptByOkAndStaysInForce) {
  folder_.Write("ZonePricer.ini", WithCalendar());
  plugin_.Init(folder_.path().c_str(), 0);
  const auto thursday_call = [&] {
    return plugin_.Price(kWednesday + 1, kEightAm, kTenMinutes, kMark1);
  };
  ASSERT_DOUBLE_EQ(TenMinuteCall(kMark1), 5.0) << "the holiday at the weekend price";
  ASSERT_DOUBLE_EQ(thursday_call(), 12.37);
  const int result = SetParams({[](QWidget& dialog) {
    const QLabel* note = dialog.findChild<QLabel*>("NoteLabel");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8("Праздников: 2, перенесённых рабочих дней: 1"))
        << "31.02 does not read";
    Press(Qt::Key_Down);
    Type("2.75");  // column 1's period 1 price
    Press(Qt::Key_Enter);
  }});
  EXPECT_EQ(result, 0);
  const std::string text = SettingsText();
  EXPECT_EQ(IniValue(text, "Area1", "Price1"), "2.75");
  EXPECT_NE(text.find("RoundPeriod=60\n" + kHolidays + "[Area1]\n"), std::string::npos)
      << "the calendar's section changed:\n"
      << text;
  EXPECT_DOUBLE_EQ(thursday_call(), 27.5) << "a weekday at the new price";
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 5.0) << "the holiday still at the weekend price";
  plugin_.Init(folder_.path().c_str(), 0);
  EXPECT_DOUBLE_EQ(thursday_call(), 27.5) << "read back from the file";
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 5.0) << "read back from the file";
}

TEST_F(PluginDialogTest, CancelLeavesTheCalendarAsItIs) {
  folder_.Write("ZonePricer.ini", WithCalendar());
  plugin_.Init(folder_.path().c_str(), 0);
  EXPECT_EQ(SetParams({[](QWidget&) { Press(Qt::Key_Escape); }}), 0);
  EXPECT_EQ(SettingsText(), WithCalendar());
  EXPECT_DOUBLE_EQ(TenMinuteCall(kMark1), 5.0);
}

}  // namespace
}  // namespace zp

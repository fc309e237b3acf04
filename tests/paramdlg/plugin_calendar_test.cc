// The office calendar through the dialog: the dialog says how many dates it
// sets, OK writes the column values and leaves [Holidays] byte for byte, and
// the calendar stays in force for pricing, before and after the next Init.
#include <gtest/gtest.h>

#include <QLabel>

#include <string>

#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"

namespace zp {
namespace {

using testing::DriveModals;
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
constexpr std::int32_t kThursday = kWednesday + 1;

// Between [Parameters] and [Area1], with odd spacing, a comment, a date that
// does not read and CRLF line ends amid the file's LF ones.
const std::string kHolidays =
    "[ Holidays ]\r\n  Days = 08.03, 31.02 ,15.03.2023\r\n; moved days of 2025\n"
    "Workdays=01.11.2025\n\n";

std::string WithCalendar() {
  std::string text = kDialogTariff;
  text.insert(text.find("[Area1]"), kHolidays);
  return text;
}

class PluginCalendarTest : public testing::QtTest {
 protected:
  PluginCalendarTest() {
    folder_.Write("ZonePricer.ini", WithCalendar());
    plugin_.Init(folder_.path().c_str(), 0);
  }

  int SetParams(std::vector<testing::ModalStep> steps) {
    int result = -1;
    DriveModals([&] { result = plugin_.SetParams(0); }, std::move(steps));
    return result;
  }

  double TenMinutesAtEight(std::int32_t day) const {
    return plugin_.Price(day, kEightAm, kTenMinutes, kMark1);
  }

  std::string SettingsText() const { return ReadFile(folder_.File("ZonePricer.ini")); }

  TempFolder folder_{"calendar"};
  Plugin plugin_{ZP_PLUGIN_PATH};
};

TEST_F(PluginCalendarTest, OkKeepsTheSectionAndTheCalendarInForce) {
  // 15.03.2023 is a holiday: the weekend price 0.5; the Thursday after, 1.237.
  ASSERT_DOUBLE_EQ(TenMinutesAtEight(kWednesday), 5.0);
  ASSERT_DOUBLE_EQ(TenMinutesAtEight(kThursday), 12.37);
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
  EXPECT_NE(text.find("Price1=2.75"), std::string::npos) << text;
  EXPECT_NE(text.find("RoundPeriod=60\n" + kHolidays + "[Area1]\n"), std::string::npos)
      << "the calendar's section changed:\n"
      << text;
  EXPECT_DOUBLE_EQ(TenMinutesAtEight(kThursday), 27.5) << "a weekday at the new price";
  EXPECT_DOUBLE_EQ(TenMinutesAtEight(kWednesday), 5.0) << "the holiday still at the weekend price";
  plugin_.Init(folder_.path().c_str(), 0);
  EXPECT_DOUBLE_EQ(TenMinutesAtEight(kThursday), 27.5) << "read back from the file";
  EXPECT_DOUBLE_EQ(TenMinutesAtEight(kWednesday), 5.0) << "read back from the file";
}

TEST_F(PluginCalendarTest, CancelChangesNothing) {
  const std::string before = SettingsText();
  EXPECT_EQ(SetParams({[](QWidget&) { Press(Qt::Key_Escape); }}), 0);
  EXPECT_EQ(SettingsText(), before);
  EXPECT_DOUBLE_EQ(TenMinutesAtEight(kWednesday), 5.0);
}

}  // namespace
}  // namespace zp

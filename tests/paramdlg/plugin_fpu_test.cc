// SetParams in hosts that keep the floating-point units as they please: the
// dialog shows, reads and saves the same numbers as under the default state,
// and the host finds its own state again afterwards.
#include <gtest/gtest.h>

#include <QTableView>
#include <bit>
#include <string>

#include "tests/cases/fpu_cases.h"
#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"
#include "tests/support/host_fpu_state.h"

namespace zp {
namespace {

using test::CallUnderHostState;
using test::DriveModals;
using test::FpuAfterCall;
using test::HostFpuState;
using test::Plugin;
using test::Press;
using test::ReadFile;
using test::TempFolder;

// The value of `key` in the first section that has it; "(missing)" when none.
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "(missing)";
  const std::size_t begin = at + key.size() + 2;
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

class PluginFpuTest : public test::QtTest, public ::testing::WithParamInterface<HostFpuState> {
 protected:
  TempFolder folder_{"plugin-fpu"};
  Plugin plugin_{ZP_PLUGIN_PATH};
};

TEST_P(PluginFpuTest, TheDialogShowsReadsAndSavesTheSameNumbers) {
  const HostFpuState& state = GetParam();
  for (const test::DecimalMarkCase& c : test::kDecimalMarkCases) {
    SCOPED_TRACE(c.Name);
    folder_.Write("ZonePricer.ini", test::DecimalMarkSettings(c));
    const std::string folder = folder_.path();
    FpuAfterCall after = CallUnderHostState(state, [&] { plugin_.Init(folder.c_str(), 0); });
    EXPECT_EQ(WhatChanged(state, after), "") << "after Init";

    QString shown_mark, shown_price;
    int result = -1;
    DriveModals(
        [&] {
          const auto set_params = plugin_.SetParams;
          after = CallUnderHostState(state, [&] { result = set_params(0); });
        },
        {[&](QWidget& dialog) {
          auto* grid = dialog.findChild<QTableView*>("StringGrid1");
          ASSERT_NE(grid, nullptr);
          shown_mark = grid->model()->index(1, 1).data().toString();
          shown_price = grid->model()->index(4, 1).data().toString();
          Press(Qt::Key_Return);
        }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WhatChanged(state, after), "") << "after SetParams";
    EXPECT_EQ(shown_mark.toStdString(), c.ShownMarkText);
    EXPECT_EQ(shown_price.toStdString(), "2.67");

    const std::string saved = ReadFile(folder_.File("ZonePricer.ini"));
    EXPECT_EQ(ValueOf(saved, "MarkPrice"), c.SavedMarkText);
    EXPECT_EQ(ValueOf(saved, "Price3"), "2.67");
    // The mark was not edited: it still equals the host's zone price exactly.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plugin_.Price(test::kDecimalMarkCallDay,
                                                         test::kDecimalMarkCallStart,
                                                         test::kDecimalMarkCallDuration, c.Mark)),
              std::bit_cast<std::uint64_t>(test::kDecimalMarkCallCost));
  }
}

INSTANTIATE_TEST_SUITE_P(HostStates, PluginFpuTest, ::testing::ValuesIn(test::kHostFpuStates),
                         [](const auto& info) { return test::TestNameOf(info.param); });

}  // namespace
}  // namespace zp

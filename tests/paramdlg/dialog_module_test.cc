// The seam as the plug-in uses it: a shared object that links only the loader
// finds ZonePricerDialog.so in its own folder and runs the dialog in a host
// that has its own QApplication (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <cstring>
#include <filesystem>

#include "paramdlg/edit_params.h"
#include "tests/paramdlg/dialog_host.h"
#include "tests/paramdlg/qt_test_support.h"
#include "tests/support/example_tariff.h"

namespace zp {
namespace {

using test::DriveModals;
using test::GridText;
using test::Press;
using test::SeamHost;
using test::TempFolder;
using test::Type;

// Column 1 titled in Windows-1251, with a zone mark its two-decimal text
// does not hold and a price that shows rounded.
TTariffParams DialogTariff() {
  TTariffParams params = test::SampleTariff();
  std::strcpy(params.Col1label, "\xC3\xEE\xF0\xEE\xE4");  // Windows-1251
  // Shows as 0.13, so a mark read back from its text would differ from the one stored.
  params.Area[0].MarkPrice = 0.125;
  params.Area[0].Price[0] = 1.237;
  return params;
}

int Outcome(EditOutcome outcome) { return static_cast<int>(outcome); }

// Compares the raw bytes, so a change behind a title's terminating zero counts as well.
bool SameBytes(const TTariffParams& a, const TTariffParams& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class DialogModuleTest : public test::QtTest {
 protected:
  // Loaded anew for each test, since the fixture is built anew.
  SeamHost host_{ZP_SEAM_HOST_PATH};
  // Must stay declared above params_, which is initialized from it.
  const TTariffParams before_ = DialogTariff();
  TTariffParams params_ = before_;
};

TEST_F(DialogModuleTest, OkStoresTypedValuesKeepsUneditedMarkAndRoundsPrices) {
  int outcome = -1;
  // EditParams does not return while the dialog is open, so the operator's steps are passed in as
  // a callback that gets the dialog.
  DriveModals([&] { outcome = host_.EditParams(&params_); }, {[&](QWidget& dialog) {
                EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Параметры"));
                EXPECT_EQ(GridText(dialog, 1, 0), QString::fromUtf8("Город"));
                EXPECT_EQ(GridText(dialog, 1, 1), "0.13");
                EXPECT_EQ(GridText(dialog, 1, 2), "1.24");
                // From the mark of column 1, where the dialog starts, Right and Down lead to
                // column 2's first price.
                Press(Qt::Key_Right);
                Press(Qt::Key_Down);
                // A decimal comma is accepted although the grid shows points.
                Type("4,5");
                // One Return both ends the cell's edit and confirms the dialog, so the text just
                // typed must be taken over first.
                Press(Qt::Key_Return);
              }});
  EXPECT_EQ(outcome, Outcome(EditOutcome::kConfirmed));
  // A call finds its column by this mark, so storing the shown 0.13 would stop a zone of 0.125
  // from matching.
  EXPECT_EQ(params_.Area[0].MarkPrice, 0.125) << "an unedited mark keeps its exact value";
  EXPECT_EQ(params_.Area[0].Price[0], 1.24) << "prices are stored as shown";
  EXPECT_EQ(params_.Area[1].Price[0], 4.5);
  // The title was shown as Unicode text but must come back in its Windows-1251 bytes.
  EXPECT_STREQ(params_.Col1label, before_.Col1label);
  EXPECT_EQ(params_.RoundPeriod, 60);
}

TEST_F(DialogModuleTest, EscapeInTheMiddleOfAnEditChangesNothing) {
  int outcome = -1;
  DriveModals([&] { outcome = host_.EditParams(&params_); }, {[&](QWidget&) {
                Type("9");
                // A single Escape closes the dialog even with a cell being edited, and the "9" is
                // dropped.
                Press(Qt::Key_Escape);
              }});
  EXPECT_EQ(outcome, Outcome(EditOutcome::kCancelled));
  EXPECT_TRUE(SameBytes(params_, before_));
}

TEST_F(DialogModuleTest, ClosingTheWindowChangesNothing) {
  int outcome = -1;
  DriveModals([&] { outcome = host_.EditParams(&params_); }, {[&](QWidget& dialog) {
                Type("9");
                dialog.close();
              }});
  EXPECT_EQ(outcome, Outcome(EditOutcome::kCancelled));
  EXPECT_TRUE(SameBytes(params_, before_));
}

TEST_F(DialogModuleTest, DialogCanBeShownAgain) {
  // The second round runs in the same process with the module already used once, so state left
  // over from the first showing would surface here. Key_Enter is the keypad's key; the other tests
  // press Return.
  for (int round = 0; round < 2; ++round) {
    int outcome = -1;
    DriveModals([&] { outcome = host_.EditParams(&params_); },
                {[&](QWidget&) { Press(Qt::Key_Enter); }});
    EXPECT_EQ(outcome, Outcome(EditOutcome::kConfirmed)) << "round " << round;
  }
}

TEST_F(DialogModuleTest, SaveErrorIsShownInAMessageBox) {
  DriveModals([&] { host_.ShowSaveError("Unable to write to /nowhere/ZonePricer.ini"); },
              {[&](QWidget& modal) {
                // Null if the modal is any other kind of widget; the message then names its class.
                auto* box = qobject_cast<QMessageBox*>(&modal);
                ASSERT_NE(box, nullptr) << modal.metaObject()->className();
                EXPECT_EQ(box->text(), "Unable to write to /nowhere/ZonePricer.ini");
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                Press(Qt::Key_Return);
              }});
}

TEST_F(DialogModuleTest, ModuleMissingBesideTheHostIsUnavailable) {
  // The module sits in the current folder, but only the host's own folder
  // counts.
  const TempFolder alone("alone");
  // The copy stands alone in its folder, without the dialog module.
  const SeamHost copy(alone.CopyIn(ZP_SEAM_HOST_PATH));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(ZP_DIALOG_MODULE_PATH).parent_path());
  int outcome = -1;
  // No callbacks, as no window is expected.
  DriveModals([&] { outcome = copy.EditParams(&params_); }, {});
  // The current folder belongs to the whole process, so it is put back before the checks and the
  // later tests.
  std::filesystem::current_path(previous);
  EXPECT_EQ(outcome, Outcome(EditOutcome::kUnavailable));
  EXPECT_TRUE(SameBytes(params_, before_));
  // Runs without DriveModals: with no module it must simply return, as nobody would close a
  // message box.
  copy.ShowSaveError("not shown anywhere");
}

TEST_F(DialogModuleTest, HostLoadedByARelativePathFindsItsModuleAfterChangingFolder) {
  const TempFolder installed("relative");
  installed.CopyIn(ZP_DIALOG_MODULE_PATH);
  installed.CopyIn(ZP_SEAM_HOST_PATH);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(installed.path());
  // The "./" makes dlopen take the name as a path from the current folder instead of searching the
  // library directories.
  const SeamHost copy("./" + std::filesystem::path(ZP_SEAM_HOST_PATH).filename().string());
  // From here on "./" names another folder, so the host must find its module without resolving
  // that relative path again.
  std::filesystem::current_path(previous);
  int outcome = -1;
  DriveModals([&] { outcome = copy.EditParams(&params_); },
              {[&](QWidget&) { Press(Qt::Key_Escape); }});
  // Cancelled rather than unavailable shows that the dialog did open.
  EXPECT_EQ(outcome, Outcome(EditOutcome::kCancelled));
}

}  // namespace
}  // namespace zp

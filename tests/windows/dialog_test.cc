// The parameters dialog through SetParams, as the host's operator meets it:
// a host window is active, SetParams opens the dialog modally to it, and a
// timer on the same thread plays the operator, posting keystrokes to the
// control that has the focus. Needs a display (xvfb-run under Wine).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "paramdlg/win32/dlg_form_win32.h"
#include "paramdlg/win32/wide_text_win32.h"
#include "tests/cases/fpu_cases.h"
#include "tests/cases/point_tariff.h"
#include "tests/cases/pricing_cases.h"
#include "tests/support/host_fpu_state.h"
#include "tests/windows/screenshot.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

// The example tariff with Russian titles in Windows-1251 and decimals with
// a comma: the test runs with a Russian user locale (code page 1251).
constexpr char kRussianTariff[] =
    "[Parameters]\r\n"
    "Col1label=\xCC\xE5\xF1\xF2\xED\xFB\xE5\r\n"                  // Местные
    "Col2label=\xCC\xE5\xE6\xE3\xEE\xF0\xEE\xE4\xED\xE8\xE5\r\n"  // Межгородние
    "TimeBoundary1=8\r\n"
    "TimeBoundary2=20\r\n"
    "TimeBoundary3=23\r\n"
    "RoundPeriod=60\r\n"
    "[Area1]\r\n"
    "MarkPrice=1,5\r\n"
    "PriceWE=0,5\r\n"
    "Price1=1\r\n"
    "Price2=0,8\r\n"
    "Price3=0,6\r\n"
    "[Area2]\r\n"
    "MarkPrice=2,5\r\n"
    "PriceWE=1,2\r\n"
    "Price1=2,4\r\n"
    "Price2=1,9\r\n"
    "Price3=1,5\r\n";

int Scaled(int pixels) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(pixels, dpi, 96);
}

struct WindowSearch {
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (IsWindowVisible(window) && std::wstring(text) == search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindThreadWindow(const wchar_t* caption) {
  WindowSearch search{caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

struct TextSearch {
  const std::wstring* text;
  bool found;
};

BOOL CALLBACK MatchText(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<TextSearch*>(param);
  if (WindowText(child) == *search->text) search->found = true;
  return TRUE;
}

bool HasChildWithText(HWND window, const std::wstring& text) {
  TextSearch search{&text, false};
  EnumChildWindows(window, &MatchText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Writes what the screen shows of `window` as a PNG into the test's folder,
// for people to look at.
void WriteScreenshot(HWND window, const char* name) {
  const std::string path = ExeFolder() + name;
  EXPECT_TRUE(WriteBytes(path, PhotographWindow(window))) << path;
}

// The text of grid cell (column, row) as the dialog draws it.
std::wstring GridCellText(HWND dialog, int column, int row) {
  wchar_t text[kCellTextMaxUnits] = {};
  SendMessageW(GetDlgItem(dialog, kStringGridId), kGetCellTextMessage, MAKEWPARAM(column, row),
               reinterpret_cast<LPARAM>(text));
  return text;
}

// The operator: steps run one per timer tick, each once its window is
// there. A script that stalls is cut short, so a broken dialog fails the
// test instead of hanging it.
class Operator {
 public:
  using Step = std::function<void(HWND dialog)>;

  // Each step gets the window with caption `caption`: the dialog, or the
  // save error's message box ("ZonePricer").
  void Then(const wchar_t* caption, Step step) { steps_.push_back({caption, std::move(step)}); }

  // Lets `ticks` timer ticks pass with the window open.
  void Wait(const wchar_t* caption, int ticks) {
    for (int i = 0; i < ticks; ++i) Then(caption, [](HWND) {});
  }

  void Start() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, &Operator::Tick);
  }
  ~Operator() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool finished() const { return next_ == steps_.size(); }

  static HWND Focus() { return GetFocus(); }
  static void Key(WPARAM vk) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(vk), 0)) << 16;
    PostMessageW(GetFocus(), WM_KEYDOWN, vk, scan | 1);
    PostMessageW(GetFocus(), WM_KEYUP, vk, scan | 1 | (3u << 30));
  }
  static void Type(const wchar_t* text) {
    for (const wchar_t* c = text; *c != 0; ++c) PostMessageW(GetFocus(), WM_CHAR, *c, 1);
  }

 private:
  struct Entry {
    const wchar_t* caption;
    Step step;
  };

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Operator* self = current_;
    if (self == nullptr) return;
    if (++self->ticks_ > 250) {  // 10 seconds without getting through the script
      ADD_FAILURE() << "the operator's script stalled at step " << self->next_;
      for (const wchar_t* caption : {L"ZonePricer", L"Параметры"}) {
        if (HWND window = FindThreadWindow(caption)) PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return;
    }
    if (self->finished()) return;
    Entry& entry = self->steps_[self->next_];
    HWND window = FindThreadWindow(entry.caption);
    if (window == nullptr) return;
    ++self->next_;
    entry.step(window);
  }

  static inline Operator* current_ = nullptr;
  std::vector<Entry> steps_;
  std::size_t next_ = 0;
  int ticks_ = 0;
  UINT_PTR timer_ = 0;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin_.loaded());
    ASSERT_TRUE(WriteBytes(settings_, kRussianTariff));
    ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZonePricerTestHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, L"ZonePricerTestHost", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                            0, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
    SetActiveWindow(host_);
    ASSERT_EQ(GetActiveWindow(), host_);
  }
  void TearDown() override {
    if (host_ != nullptr) DestroyWindow(host_);
  }

  // Runs SetParams while `op` plays the operator; returns its result.
  std::int32_t RunSetParams(Operator& op) {
    op.Start();
    const std::int32_t result = plugin_.SetParams(0);
    EXPECT_NE(result, 1) << "SetParams showed no dialog: ZonePricer.dll was built without the "
                            "Win32 dialog (zp_dialog_win32)";
    EXPECT_TRUE(op.finished()) << "SetParams returned before the operator was done";
    EXPECT_TRUE(IsWindowEnabled(host_)) << "the host window was left disabled";
    return result;
  }

  double Price(std::int32_t start, double zone) const {
    return plugin_.Price(kWednesday, start, 61, zone);
  }

  static HWND Editor(HWND dialog) {
    return GetDlgItem(GetDlgItem(dialog, kStringGridId), kCellEditorId);
  }
  static LRESULT CurrentCell(HWND dialog) {
    return SendMessageW(GetDlgItem(dialog, kStringGridId), kGetCurrentCellMessage, 0, 0);
  }

  Plugin plugin_;
  TempFolder folder_{"dialog"};
  const std::string settings_ = folder_.File("ZonePricer.ini");
  HWND host_ = nullptr;
};

TEST_F(DialogTest, EditedCellsAndEnterPutTheValuesInForceAndInTheFile) {
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetFocus(), Editor(dialog));
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 1));
    EXPECT_EQ(WindowText(Editor(dialog)), L"1,50");
    Operator::Key(VK_DOWN);  // column 1, Price1
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 2));
    EXPECT_EQ(WindowText(Editor(dialog)), L"1,00");
    Operator::Type(L"2.75");  // replaces the selected text; a point is read too
    Operator::Key(VK_RIGHT);  // at the end of the text: on to column 2
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(2, 2));
    Operator::Type(L"3,25");
    Operator::Key(VK_RETURN);  // while editing: OK
  });
  EXPECT_EQ(RunSetParams(op), 0);
  EXPECT_EQ(Price(28800, 1.5), 5.50);  // two minutes at the new 2.75
  EXPECT_EQ(Price(28800, 2.5), 6.50);
  const std::string file = ReadBytes(settings_);
  EXPECT_NE(file.find("[Area1]\r\nMarkPrice=1,5\r\nPriceWE=0,5\r\nPrice1=2,75\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("[Area2]\r\nMarkPrice=2,5\r\nPriceWE=1,2\r\nPrice1=3,25\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("Col1label=\xCC\xE5\xF1\xF2\xED\xFB\xE5\r\n"), std::string::npos) << file;
}

TEST_F(DialogTest, EscapeOrClosingTheWindowChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(HWND)> close;
  };
  const Case cases[] = {
      {"Escape while editing", [](HWND) { Operator::Key(VK_ESCAPE); }},
      {"closing the window", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }},
      {"the Cancel button",
       [](HWND dialog) { PostMessageW(GetDlgItem(dialog, kCancelButtonId), BM_CLICK, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Operator op;
    op.Then(L"Параметры", [&](HWND) {
      Operator::Key(VK_DOWN);
      Operator::Type(L"9");
    });
    op.Then(L"Параметры", [&](HWND dialog) {
      EXPECT_EQ(WindowText(Editor(dialog)), L"9");
      c.close(dialog);
    });
    EXPECT_EQ(RunSetParams(op), 0);
    EXPECT_EQ(ReadBytes(settings_), kRussianTariff);
    EXPECT_EQ(Price(28800, 1.5), 2.00);
  }
}

TEST_F(DialogTest, TabMovesBetweenGridAndButtonsAndArrowsBetweenCells) {
  Operator op;
  op.Then(L"Параметры", [](HWND) {
    Operator::Key(VK_UP);                                // already in the first value row
    Operator::Key(VK_LEFT);                              // already in the first value column
    for (int i = 0; i < 6; ++i) Operator::Key(VK_DOWN);  // stops at the weekend row
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 5));
    EXPECT_EQ(WindowText(Editor(dialog)), L"0,50");
    Operator::Type(L"1");
    Operator::Key(VK_LEFT);  // the caret moves within the text
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 5));
    Operator::Key(VK_RIGHT);  // back at the end
    Operator::Key(VK_RIGHT);  // beyond it: the next column
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(2, 5));
    EXPECT_EQ(WindowText(Editor(dialog)), L"1,20");
    Operator::Key(VK_TAB);
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOkButtonId));
    Operator::Key(VK_TAB);
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCancelButtonId));
    Operator::Key(VK_TAB);
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetFocus(), Editor(dialog)) << "Tab from Cancel goes back to the grid";
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(2, 5));
    Operator::Key(VK_ESCAPE);
  });
  EXPECT_EQ(RunSetParams(op), 0);
  EXPECT_EQ(ReadBytes(settings_), kRussianTariff);
}

// Also leaves a picture of the dialog in the test's folder for people to look at.
TEST_F(DialogTest, TheFormIsLaidOutAsDesignedAndModalToTheHostWindow) {
  Operator op;
  op.Then(L"Параметры", [&](HWND dialog) {
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), host_);
    EXPECT_EQ(WindowText(dialog), L"Параметры");
    for (HWND window : {dialog, GetDlgItem(dialog, kStringGridId), Editor(dialog),
                        GetDlgItem(dialog, kOkButtonId)}) {
      EXPECT_TRUE(IsWindowUnicode(window)) << "every window uses the W API";
    }
    EXPECT_FALSE(IsWindowEnabled(host_))
        << "the host window must be disabled while the dialog is open";
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, Scaled(312));
    EXPECT_EQ(client.bottom, Scaled(207));
    struct Control {
      int id;
      int x, y, width, height;
    };
    static const Control kControls[] = {{kStringGridId, 2, 2, 307, 135},
                                        {kOkButtonId, 64, 160, 75, 25},
                                        {kCancelButtonId, 168, 160, 75, 25}};
    for (const Control& c : kControls) {
      RECT r;
      GetWindowRect(GetDlgItem(dialog, c.id), &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, Scaled(c.x)) << c.id;
      EXPECT_EQ(r.top, Scaled(c.y)) << c.id;
      EXPECT_EQ(r.right - r.left, Scaled(c.width)) << c.id;
      EXPECT_EQ(r.bottom - r.top, Scaled(c.height)) << c.id;
    }
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kOkButtonId)), L"OK");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kCancelButtonId)), L"Cancel");
  });
  // Wine shows a window's drawing on the screen a moment later.
  op.Wait(L"Параметры", 20);
  op.Then(L"Параметры", [](HWND dialog) {
    WriteScreenshot(dialog, "zone_pricer_dialog.png");
    Operator::Key(VK_ESCAPE);
  });
  EXPECT_EQ(RunSetParams(op), 0);
}

TEST_F(DialogTest, AFailedSaveIsShownOwnedByTheHostWindowAndReported) {
  ASSERT_TRUE(SetFileAttributesA(settings_.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring expected = L"Unable to write to " + AnsiToWide(settings_);
  Operator op;
  op.Then(L"Параметры", [](HWND) {
    Operator::Key(VK_DOWN);
    Operator::Type(L"3");
    Operator::Key(VK_RETURN);
  });
  op.Then(L"ZonePricer", [&](HWND box) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), host_);
    EXPECT_TRUE(HasChildWithText(box, expected)) << "no \"Unable to write to <path>\" in the box";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(RunSetParams(op), 2);
  EXPECT_EQ(ReadBytes(settings_), kRussianTariff);
  EXPECT_EQ(Price(28800, 1.5), 6.00) << "the confirmed values are in force";
  SetFileAttributesA(settings_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Under this Russian locale a decimal point does not read: the operator's
// one edit must be the one line OK changes.
TEST_F(DialogTest, OnAFileWrittenWithPointsOneEditChangesOneLine) {
  ASSERT_TRUE(WriteBytes(settings_, kPointTariff));
  ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(WindowText(Editor(dialog)), L"0,00") << "1.5 does not read here";
    Operator::Key(VK_DOWN);  // column 1, Price1
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(WindowText(Editor(dialog)), L"1,00");
    Operator::Type(L"2,75");
    Operator::Key(VK_RETURN);
  });
  EXPECT_EQ(RunSetParams(op), 0);
  const std::string saved = ReadBytes(settings_);
  const std::vector<LineChange> changes = ChangedLines(kPointTariff, saved);
  ASSERT_EQ(changes.size(), 1u) << saved;
  EXPECT_EQ(changes[0].line, 12u);
  EXPECT_EQ(changes[0].before, "Price1=1\r\n");
  EXPECT_EQ(changes[0].after, "Price1=2,75\r\n");
  EXPECT_EQ(Price(28800, 1.5), 0.0) << "the mark that did not read keeps its default";
}

// Leaves a picture of each in the test's folder for people to look at.
TEST_F(DialogTest, TitlesOfAWindows1251FileAndOfAUtf8FileWithAByteOrderMarkAreReadable) {
  struct Case {
    const char* name;
    std::string file;  // empty: the Windows-1251 tariff the fixture loaded
    std::wstring titles[2];
    const char* picture;
  };
  const Case cases[] = {
      {"Windows-1251", "", {L"Местные", L"Межгородние"}, "dialog_titles_cp1251.png"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\n"
       "TimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\n"
       "[Area1]\r\nMarkPrice=1,5\r\nPriceWE=0,5\r\nPrice1=1\r\nPrice2=0,8\r\nPrice3=0,6\r\n"
       "[Area2]\r\nMarkPrice=2,5\r\nPriceWE=1,2\r\nPrice1=2,4\r\nPrice2=1,9\r\nPrice3=1,5\r\n",
       {L"Город", L"Межгород"},
       "dialog_titles_utf8_bom.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) {
      ASSERT_TRUE(WriteBytes(settings_, c.file));
      ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
    }
    Operator op;
    op.Then(L"Параметры", [&](HWND dialog) {
      EXPECT_EQ(GridCellText(dialog, 1, 0), c.titles[0]);
      EXPECT_EQ(GridCellText(dialog, 2, 0), c.titles[1]);
      EXPECT_EQ(GridCellText(dialog, 0, 2), L"Цена 8:00-20:00");
    });
    op.Wait(L"Параметры", 20);  // Wine shows a window's drawing a moment later
    op.Then(L"Параметры", [&](HWND dialog) {
      WriteScreenshot(dialog, c.picture);
      Operator::Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunSetParams(op), 0);
  }
}

// Hosts that keep the x87 and SSE units in foreign states: the dialog shows,
// reads and saves the same numbers, and the host gets its state back.
TEST_F(DialogTest, EveryHostFpuStateShowsReadsAndSavesTheSameNumbers) {
  const auto ascii = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
  for (const THostFpuState& state : kHostFpuStates) {
    for (const TDecimalMarkCase& c : kDecimalMarkCases) {
      SCOPED_TRACE(std::string(state.Name) + ", " + c.Name);
      ASSERT_TRUE(WriteBytes(settings_, DecimalMarkSettings(c, ',')));
      const std::string folder = folder_.path();
      const auto arg = [](const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
      };
      TFpuAfterCall after =
          CallUnderHostState(state, [&] { CallStdcall2(plugin_.init, arg(folder.c_str()), 0); });
      EXPECT_EQ(WhatChanged(state, after), "") << "after Init";

      std::wstring shown_mark;
      Operator op;
      op.Then(L"Параметры", [&](HWND dialog) {
        shown_mark = WindowText(Editor(dialog));
        Operator::Key(VK_RETURN);
      });
      op.Start();
      StdcallResult result{};
      after = CallUnderHostState(state, [&] { result = CallStdcall1(plugin_.set_params, 0); });
      EXPECT_EQ(result.value, 0);
      EXPECT_EQ(WhatChanged(state, after), "") << "after SetParams";
      EXPECT_TRUE(op.finished());
      EXPECT_EQ(shown_mark, ascii(WithSeparator(c.ShownMarkText, ',')));
      const std::string file = ReadBytes(settings_);
      EXPECT_NE(file.find("MarkPrice=" + WithSeparator(c.SavedMarkText, ',') + "\r\n"),
                std::string::npos)
          << file;
      EXPECT_NE(file.find("Price3=2,67\r\n"), std::string::npos) << file;
      EXPECT_EQ(plugin_.Price(kDecimalMarkCallDay, kDecimalMarkCallStart, kDecimalMarkCallDuration,
                              c.Mark),
                kDecimalMarkCallCost);
    }
  }
}

// Runs `work` on a thread of its own and waits for it.
void RunOnNewThread(const std::function<void()>& work) { std::thread(work).join(); }

// The host's threads are the host's: the dialog opens from a worker, then
// from the host's window thread, then from another worker.
TEST_F(DialogTest, OpensFromAnyThreadAnyNumberOfTimes) {
  const auto confirm = [&](const char* where) {
    Operator op;
    op.Then(L"Параметры", [](HWND) { Operator::Key(VK_RETURN); });
    op.Start();
    EXPECT_EQ(plugin_.SetParams(0), 0) << where;
    EXPECT_TRUE(op.finished()) << where;
  };
  RunOnNewThread([&] { confirm("a worker thread"); });
  confirm("the main thread");
  RunOnNewThread([&] { confirm("another worker thread"); });
  EXPECT_TRUE(IsWindowEnabled(host_)) << "the host window was left disabled";
}

}  // namespace
}  // namespace zp::test

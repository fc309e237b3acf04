// The parameters dialog through SetParams, as the host's operator meets it:
// a host window is active, SetParams opens the dialog modally to it, and a
// timer on the same thread plays the operator, posting keystrokes to the
// control that has the focus. Needs a display (xvfb-run under Wine).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "paramdlg/system_error_words.h"
#include "paramdlg/win32/clipboard_win32.h"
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

BOOL CALLBACK CollectText(HWND child, LPARAM param) {
  auto* texts = reinterpret_cast<std::wstring*>(param);
  const std::wstring text = WindowText(child);
  if (!text.empty()) *texts += L"[" + text + L"]";
  return TRUE;
}

// Every child's text, each in brackets.
std::wstring ChildTexts(HWND window) {
  std::wstring texts;
  EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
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

// The text of the mark of grid cell (column, row): its tooltip's words.
std::wstring GridCellMark(HWND dialog, int column, int row) {
  wchar_t text[kCellTextMaxUnits] = {};
  SendMessageW(GetDlgItem(dialog, kStringGridId), kGetCellMarkMessage, MAKEWPARAM(column, row),
               reinterpret_cast<LPARAM>(text));
  return text;
}

// The selected block as "left,top-right,bottom".
std::string Selection(HWND dialog) {
  const LRESULT block = SendMessageW(GetDlgItem(dialog, kStringGridId), kGetSelectionMessage, 0, 0);
  const auto word = static_cast<WORD>(block & 0xFFFF);
  const auto high = static_cast<WORD>((block >> 16) & 0xFFFF);
  return std::to_string(LOBYTE(word)) + "," + std::to_string(HIBYTE(word)) + "-" +
         std::to_string(LOBYTE(high)) + "," + std::to_string(HIBYTE(high));
}

std::wstring ClipboardText() { return win32::ClipboardUnicodeText(nullptr); }

void SetClipboardText(const std::wstring& text) {
  EXPECT_TRUE(win32::SetClipboardUnicodeText(nullptr, text));
}

// Keys as the keyboard gives them: SendInput puts them into the system's
// input queue, so the focused window gets them with the modifiers' state
// and the characters they make, as from an operator. `keys` are xdotool's
// names, separated by spaces, modifiers joined with "+" ("shift+Tab");
// a single character stands for its own key.
void SendKeys(std::string_view keys) {
  std::vector<INPUT> input;
  const auto key = [&](WORD vk, bool up, bool extended) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, 0));
    i.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    input.push_back(i);
  };
  std::istringstream words{std::string(keys)};
  std::string word;
  while (words >> word) {
    std::vector<WORD> modifiers;
    for (std::size_t plus;
         (plus = word.find('+')) != std::string::npos && plus + 1 < word.size();) {
      const std::string modifier = word.substr(0, plus);
      modifiers.push_back(modifier == "shift"  ? VK_SHIFT
                          : modifier == "ctrl" ? VK_CONTROL
                                               : VK_MENU);
      word.erase(0, plus + 1);
    }
    struct Named {
      const char* name;
      WORD vk;
      bool extended;
    };
    static const Named kNames[] = {
        {"Return", VK_RETURN, false}, {"KP_Enter", VK_RETURN, true}, {"Escape", VK_ESCAPE, false},
        {"Tab", VK_TAB, false},       {"space", VK_SPACE, false},    {"Up", VK_UP, true},
        {"Down", VK_DOWN, true},      {"Left", VK_LEFT, true},       {"Right", VK_RIGHT, true},
        {"Insert", VK_INSERT, true},  {"BackSpace", VK_BACK, false}, {"End", VK_END, true},
        {"Home", VK_HOME, true},
    };
    WORD vk = 0;
    bool extended = false;
    for (const Named& n : kNames) {
      if (word == n.name) {
        vk = n.vk;
        extended = n.extended;
      }
    }
    if (vk == 0 && word.size() == 1) {
      vk = static_cast<WORD>(LOBYTE(VkKeyScanW(static_cast<wchar_t>(word[0]))));
    }
    if (vk == 0) {
      ADD_FAILURE() << "no key named " << word;
      return;
    }
    for (WORD m : modifiers) key(m, false, false);
    key(vk, false, extended);
    key(vk, true, extended);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) key(*m, true, false);
  }
  EXPECT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)), input.size());
}

// A step of the operator's: the clipboard gets `text`, then `keys` are
// pressed (as SendKeys names them).
std::function<void(HWND)> WithClipboard(std::wstring text, std::string keys) {
  return [text = std::move(text), keys = std::move(keys)](HWND) {
    SetClipboardText(text);
    SendKeys(keys);
  };
}

struct KeyRow {
  std::string name;
  std::string keys;
  bool saved = false;
};

// The table both toolkits' tests run (tests/paramdlg/dialog_keys.txt).
std::vector<KeyRow> KeyTable() {
  std::vector<KeyRow> rows;
  std::istringstream lines(ReadBytes(ZP_DIALOG_KEYS_FILE, ""));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto bar1 = line.find('|');
    const auto bar2 = line.find('|', bar1 + 1);
    if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
    rows.push_back({line.substr(0, bar1), line.substr(bar1 + 1, bar2 - bar1 - 1),
                    line.substr(bar2 + 1) == "saved"});
  }
  return rows;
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

// The lines of `saved` that differ from the point tariff's, each as
// "<line>: <old text> -> <new text>".
std::vector<std::string> ChangesToPointTariff(const std::string& saved) {
  std::vector<std::string> out;
  for (const LineChange& c : ChangedLines(kPointTariff, saved)) {
    out.push_back(std::to_string(c.line) + ": " + c.before + " -> " + c.after);
  }
  return out;
}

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

  // Plays an operator who types 3 into column 1's Price1 and presses Enter,
  // meets the save error's box, runs `check` on it and confirms it; expects
  // SetParams to report the failed save, and prints what the box said.
  void MeetTheSaveError(const std::function<void(HWND box)>& check) {
    std::wstring box_text;
    Operator op;
    op.Then(L"Параметры", [](HWND) {
      Operator::Key(VK_DOWN);
      Operator::Type(L"3");
      Operator::Key(VK_RETURN);
    });
    op.Then(L"ZonePricer", [&](HWND box) {
      check(box);
      box_text = ChildTexts(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunSetParams(op), 2);
    std::printf("the save error box says: %s\n", WideToUtf8(box_text).c_str());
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
    // Inside its border the grid holds every row and column with the line
    // after it: the last ones are not cut off.
    RECT grid;
    GetClientRect(GetDlgItem(dialog, kStringGridId), &grid);
    EXPECT_GE(grid.bottom, 6 * (Scaled(21) + 1));
    EXPECT_GE(grid.right, Scaled(163) + Scaled(70) + Scaled(66) + 3);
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
  MeetTheSaveError([&](HWND box) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), host_);
    // The first line exactly, then the cause in the user's language.
    EXPECT_TRUE(HasChildWithText(box, expected + L"\nПричина: " +
                                          Utf8ToWide(CauseInUserLanguage(
                                              std::make_error_code(std::errc::permission_denied)))))
        << "no \"Unable to write to <path>\" and its cause in the box";
  });
  EXPECT_EQ(ReadBytes(settings_), kRussianTariff);
  EXPECT_EQ(Price(28800, 1.5), 6.00) << "the confirmed values are in force";
  SetFileAttributesA(settings_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A full disk: full_disk_test.sh gives the folder, on a file system it has
// filled, with a settings file in it.
TEST_F(DialogTest, AFullDiskIsTheCauseTheSaveErrorBoxGives) {
  const char* folder = std::getenv("ZP_FULL_DISK_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "run by full_disk_test.sh";
  ASSERT_EQ(plugin_.Init(folder, 0), 0);
  const std::string settings = std::string(folder) + "\\ZonePricer.ini";
  const std::string before = ReadBytes(settings);
  const std::wstring expected =
      L"Unable to write to " + AnsiToWide(settings) + L"\nПричина: " +
      Utf8ToWide(CauseInUserLanguage(std::make_error_code(std::errc::no_space_on_device)));
  MeetTheSaveError([&](HWND box) {
    EXPECT_TRUE(HasChildWithText(box, expected)) << WideToUtf8(ChildTexts(box));
  });
  EXPECT_EQ(ReadBytes(settings), before) << "the file keeps its old text";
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
  EXPECT_EQ(ChangesToPointTariff(ReadBytes(settings_)),
            std::vector<std::string>{"12: Price1=1\r\n -> Price1=2,75\r\n"});
  EXPECT_EQ(Price(28800, 1.5), 0.0) << "the mark that did not read keeps its default";
}

// The calendar's counts under the grid, so that the operator knows it is in
// force; OK writes the edit and keeps [Holidays] byte for byte. Leaves a
// picture for people to look at.
TEST_F(DialogTest, TheCalendarIsCountedUnderTheGridAndOkKeepsIt) {
  const std::string holidays =
      "[Holidays]\r\n"
      "Days=01.01,02.01,03.01,04.01,05.01,06.01,07.01,08.01,23.02,08.03,01.05,09.05,12.06,04.11,"
      " 31.12.2026\r\n; moved\r\nWorkdays=01.11.2025\r\n";
  const std::string text = kRussianTariff + holidays;
  ASSERT_TRUE(WriteBytes(settings_, text));
  ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    HWND note = GetDlgItem(dialog, kNoteId);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(WindowText(note), L"Праздников: 15, перенесённых рабочих дней: 1");
    RECT r{}, ok{};
    GetWindowRect(note, &r);
    GetWindowRect(GetDlgItem(dialog, kOkButtonId), &ok);
    EXPECT_LE(r.bottom, ok.top) << "the note stands above the buttons";
    EXPECT_TRUE(IsWindowVisible(note));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    WriteScreenshot(dialog, "dialog_calendar.png");
    Operator::Key(VK_DOWN);  // column 1, Price1
  });
  op.Then(L"Параметры", [](HWND) {
    Operator::Type(L"2,75");
    Operator::Key(VK_RETURN);
  });
  EXPECT_EQ(RunSetParams(op), 0);
  const std::string saved = ReadBytes(settings_);
  EXPECT_NE(saved.find("Price1=2,75\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Price3=1,5\r\n" + holidays), std::string::npos) << saved;
}

TEST_F(DialogTest, NoCalendarNoNote) {
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetDlgItem(dialog, kNoteId), nullptr);
    Operator::Key(VK_ESCAPE);
  });
  EXPECT_EQ(RunSetParams(op), 0);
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
  for (const HostFpuState& state : kHostFpuStates) {
    for (const DecimalMarkCase& c : kDecimalMarkCases) {
      SCOPED_TRACE(std::string(state.Name) + ", " + c.Name);
      ASSERT_TRUE(WriteBytes(settings_, DecimalMarkSettings(c, ',')));
      const std::string folder = folder_.path();
      const auto arg = [](const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
      };
      FpuAfterCall after =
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

TEST_F(DialogTest, TheTableOfKeySequencesDecidesWhetherTheFileChanges) {
  const std::vector<KeyRow> rows = KeyTable();
  ASSERT_GE(rows.size(), 5u) << ZP_DIALOG_KEYS_FILE;
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name + ": " + row.keys);
    ASSERT_TRUE(WriteBytes(settings_, kRussianTariff));
    ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
    Operator op;
    op.Then(L"Параметры", [](HWND dialog) {
      EXPECT_EQ(GetFocus(), Editor(dialog));
      SendKeys("7");
    });
    op.Then(L"Параметры", [&](HWND dialog) {
      EXPECT_EQ(WindowText(Editor(dialog)), L"7");
      SendKeys(row.keys);
    });
    EXPECT_EQ(RunSetParams(op), 0);
    const std::string file = ReadBytes(settings_);
    if (row.saved) {
      EXPECT_NE(file.find("[Area1]\r\nMarkPrice=7\r\n"), std::string::npos) << file;
      EXPECT_EQ(Price(28800, 7.0), 2.00);
    } else {
      EXPECT_EQ(file, kRussianTariff);
      EXPECT_EQ(Price(28800, 1.5), 2.00);
    }
  }
}

TEST_F(DialogTest, ShiftArrowsSelectABlockAndCtrlCCopiesItsShownTexts) {
  Operator op;
  op.Then(L"Параметры", WithClipboard(L"", "shift+Down shift+Down shift+Right"));
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(Selection(dialog), "1,1-2,3");
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 1)) << "the editor stays on the current cell";
    EXPECT_EQ(GetFocus(), Editor(dialog));
    SendKeys("ctrl+c");
  });
  op.Then(L"Параметры", [](HWND) {
    EXPECT_EQ(ClipboardText(), L"1,50\t2,50\r\n1,00\t2,40\r\n0,80\t1,90");
    SetClipboardText(L"");
    SendKeys("ctrl+Insert");
  });
  op.Then(L"Параметры", [](HWND) {
    EXPECT_EQ(ClipboardText(), L"1,50\t2,50\r\n1,00\t2,40\r\n0,80\t1,90");
    // On over the titles: they are copied too.
    SendKeys("shift+Up shift+Up shift+Up shift+Left shift+Left shift+Left ctrl+c");
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(Selection(dialog), "0,0-1,1");
    EXPECT_EQ(ClipboardText(), L"\tМестные\r\nМетка зоны\t1,50");
    SendKeys("Down");  // an arrow alone: a single cell again
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(Selection(dialog), "1,2-1,2");
    SendKeys("Tab");
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOkButtonId)) << "Tab still leaves the grid";
    SendKeys("Escape");
  });
  EXPECT_EQ(RunSetParams(op), 0);
  EXPECT_EQ(ReadBytes(settings_), kRussianTariff);
}

TEST_F(DialogTest, AMouseDragSelectsABlock) {
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    HWND grid = GetDlgItem(dialog, kStringGridId);
    // Cell centres: columns 163 + 1 and 70 + 1 wide, rows 21 + 1 high.
    const auto at = [](int x, int y) { return MAKELPARAM(Scaled(x), Scaled(y)); };
    PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(200, 55));  // (1,2)
    PostMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, at(260, 77));    // (2,3)
    PostMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, at(270, 99));    // (2,4)
    PostMessageW(grid, WM_LBUTTONUP, 0, at(270, 99));
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 2)) << "the press made the current cell";
    EXPECT_EQ(Selection(dialog), "1,2-2,4");
    SendKeys("ctrl+c");
  });
  op.Then(L"Параметры", [](HWND) {
    EXPECT_EQ(ClipboardText(), L"1,00\t2,40\r\n0,80\t1,90\r\n0,60\t1,50");
    SendKeys("Escape");
  });
  EXPECT_EQ(RunSetParams(op), 0);
}

TEST_F(DialogTest, ASpreadsheetBlockPastesIntoTheValueCellsAndOkSavesExactlyThose) {
  Operator op;
  // Three rows of two cells as a spreadsheet copies them: CRLF, a line end
  // after the last row, a quoted cell.
  op.Then(L"Параметры", WithClipboard(L"4\t5\r\n\"6,5\"\t7\r\n8\t9\r\n", "Down ctrl+v"));
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 2));
    EXPECT_EQ(WindowText(Editor(dialog)), L"4");
    EXPECT_EQ(GridCellText(dialog, 1, 3), L"6,5");
    EXPECT_EQ(GridCellText(dialog, 2, 4), L"9");
    for (int column = 0; column < 3; ++column) {
      EXPECT_NE(GridCellText(dialog, column, 0), L"4") << "titles never change";
    }
    EXPECT_EQ(GridCellText(dialog, 0, 2), L"Цена 8:00-20:00");
    // From the last row Shift+Insert pastes too; what falls below is dropped.
    SetClipboardText(L"1\t2\n3\t4\n");
    SendKeys("Down Down Down shift+Insert");
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(CurrentCell(dialog), MAKELONG(1, 5));
    EXPECT_EQ(GridCellText(dialog, 1, 5), L"1");
    EXPECT_EQ(GridCellText(dialog, 2, 5), L"2");
    SendKeys("Return");
  });
  EXPECT_EQ(RunSetParams(op), 0);
  const std::string file = ReadBytes(settings_);
  EXPECT_NE(file.find("[Area1]\r\nMarkPrice=1,5\r\nPriceWE=1\r\nPrice1=4\r\nPrice2=6,5\r\n"
                      "Price3=8\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("[Area2]\r\nMarkPrice=2,5\r\nPriceWE=2\r\nPrice1=5\r\nPrice2=7\r\n"
                      "Price3=9\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("Col1label=\xCC\xE5\xF1\xF2\xED\xFB\xE5\r\n"), std::string::npos) << file;
}

TEST_F(DialogTest, ASingleValuePastesIntoTheEditorAsTyping) {
  Operator op;
  op.Then(L"Параметры", WithClipboard(L"25\r\n", "End BackSpace BackSpace ctrl+v"));
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(WindowText(Editor(dialog)), L"1,25");
    EXPECT_EQ(Selection(dialog), "1,1-1,1");
    SendKeys("Return");
  });
  EXPECT_EQ(RunSetParams(op), 0);
  EXPECT_NE(ReadBytes(settings_).find("[Area1]\r\nMarkPrice=1,25\r\n"), std::string::npos);
}

// Leaves a picture of the marks in the test's folder for people to look at.
TEST_F(DialogTest, CellsThatWillNotReadOrDidNotReadFromTheFileAreMarked) {
  ASSERT_TRUE(WriteBytes(settings_, kPointTariff));
  ASSERT_EQ(plugin_.Init(folder_.path().c_str(), 0), 0);
  Operator op;
  op.Then(L"Параметры", [](HWND dialog) {
    const std::wstring mark = GridCellMark(dialog, 1, 1);
    EXPECT_NE(mark.find(L"не прочитано: строка 10, «1.5»"), std::wstring::npos) << WideToUtf8(mark);
    EXPECT_NE(mark.find(L"по умолчанию 0,00"), std::wstring::npos) << WideToUtf8(mark);
    EXPECT_NE(mark.find(L"знак на этом компьютере: «,»"), std::wstring::npos) << WideToUtf8(mark);
    EXPECT_EQ(GridCellMark(dialog, 1, 2), L"") << "Price1=1 read";
    EXPECT_NE(GridCellMark(dialog, 2, 4).find(L"строка 21, «1.5»"), std::wstring::npos);
    SendKeys("Down Down");
  });
  op.Then(L"Параметры", [](HWND) {
    // Typing a text that is not a number: marked at once, with its own words.
    Operator::Type(L"3,5 руб");
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(WindowText(Editor(dialog)), L"3,5 руб");
    const std::wstring mark = GridCellMark(dialog, 1, 3);
    EXPECT_NE(mark.find(L"«3,5 руб» — не число"), std::wstring::npos) << WideToUtf8(mark);
    EXPECT_NE(mark.find(L"прежнее значение: 0,00"), std::wstring::npos) << WideToUtf8(mark);
    // Typing over a value that did not read: a number takes the mark away.
    SendKeys("Up Up 2");
  });
  op.Then(L"Параметры", [](HWND dialog) {
    EXPECT_EQ(GridCellMark(dialog, 1, 1), L"");
    SendKeys("Right");
  });
  op.Then(L"Параметры", [](HWND) { Operator::Type(L"1 900"); });
  op.Then(L"Параметры", [](HWND dialog) {
    SendKeys("Down");
    // The mouse over the marked zone mark of column 2, for its tooltip.
    HWND grid = GetDlgItem(dialog, kStringGridId);
    POINT at{Scaled(200), Scaled(100)};  // column 1's Price3
    ClientToScreen(grid, &at);
    SetCursorPos(at.x, at.y);
    ScreenToClient(grid, &at);
    PostMessageW(grid, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  });
  op.Wait(L"Параметры", 30);  // the tooltip's delay; Wine shows drawing a moment later
  op.Then(L"Параметры", [](HWND dialog) {
    HWND tooltip = FindWindowW(L"tooltips_class32", nullptr);
    std::printf("a tooltip is %s\n",
                tooltip != nullptr && IsWindowVisible(tooltip) ? "shown" : "not shown");
    WriteScreenshot(dialog, "dialog_marked_cp1251.png");
    SendKeys("Return");  // OK is never refused
  });
  EXPECT_EQ(RunSetParams(op), 0);
  // What OK stores is what it stored without the marks: the typed mark, the
  // old value (the default) for the cells that are not numbers, and the
  // lines of the values that did not read and were not edited untouched.
  EXPECT_EQ(ChangesToPointTariff(ReadBytes(settings_)),
            (std::vector<std::string>{"10: MarkPrice=1.5\r\n -> MarkPrice=2\r\n",
                                      "13: Price2 = 0.8 ; evening\r\n -> Price2 = 0\r\n",
                                      "17: MarkPrice=2.5\r\n -> MarkPrice=0\r\n"}));
}

// The system's words for the causes of a failed save, in the user's
// language: Russian here.
TEST(SaveErrorCauseTest, InTheUsersLanguage) {
  struct Case {
    const char* name;
    std::error_code cause;
  };
  const Case cases[] = {
      {"read-only", std::make_error_code(std::errc::permission_denied)},
      {"full disk", std::make_error_code(std::errc::no_space_on_device)},
      {"missing folder", std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring words = Utf8ToWide(CauseInUserLanguage(c.cause));
    EXPECT_FALSE(words.empty());
    const bool cyrillic =
        words.find_first_of(L"абвгдеёжзийклмнопрстуфхцчшщъыьэюя") != std::wstring::npos;
    EXPECT_TRUE(cyrillic) << WideToUtf8(words);
    std::printf("%s: %s\n", c.name, WideToUtf8(words).c_str());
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

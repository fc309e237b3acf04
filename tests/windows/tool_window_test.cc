// The windows of zonepricer.exe as an operator meets them on a Russian
// Windows, the tool started as a process of its own on a settings folder
// with Cyrillic letters: `edit`'s parameters dialog, photographed and closed
// from the keyboard, and `check`'s report in a console. Needs a display
// (xvfb-run under Wine) and the user locale ru_RU (code page 1251).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/screenshot.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

constexpr wchar_t kDialogCaption[] = L"Параметры";

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return wide;
}

// For failure messages: UTF-16 as UTF-8.
std::string Encode(const std::wstring& wide) {
  std::string bytes(wide.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                    bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return bytes;
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  if (process == search->process && IsWindowVisible(window) &&
      std::wstring(text) == kDialogCaption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The dialog of process `process`, waited for up to `ms` milliseconds.
HWND WaitForDialog(DWORD process, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    Search search{process, nullptr};
    EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(50);
  }
  return nullptr;
}

// The control that has the focus in the dialog's thread, where keys go.
HWND FocusOf(HWND dialog) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  return GetGUIThreadInfo(thread, &gui) && gui.hwndFocus ? gui.hwndFocus : dialog;
}

void PressKey(HWND target, WPARAM vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(vk), 0)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, scan | 1);
  PostMessageW(target, WM_KEYUP, vk, scan | 1 | (3u << 30));
}

void Type(HWND target, const wchar_t* text) {
  for (const wchar_t* c = text; *c != 0; ++c) PostMessageW(target, WM_CHAR, *c, 1);
}

class ToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Тарифы, in the code page the test runs under (1251).
    folder_ = settings_.File("\xD2\xE0\xF0\xE8\xF4\xFB");
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    // The settings file the release ships for a Russian Windows: Windows-1251
    // titles, decimal commas.
    const std::string shipped = ReadBytes(ZP_SHIPPED_SETTINGS, "");
    ASSERT_FALSE(shipped.empty()) << ZP_SHIPPED_SETTINGS;
    ASSERT_TRUE(WriteBytes(folder_ + "\\ZonePricer.ini", shipped));
  }

  // Runs zonepricer.exe with `arguments`, its standard output and error into
  // a file read into `out` (or, with `console`, into this program's
  // console); `operate` gets the process id while it runs. Returns the exit
  // status, or -1 when the tool did not end in time.
  template <typename Operate>
  DWORD RunTool(const std::wstring& arguments, std::string& out, Operate operate,
                bool console = false) {
    const std::string out_path = settings_.File("out.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_file = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out_file, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = console ? 0 : STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_file;
    startup.hStdError = out_file;
    std::wstring command = L"\"" + Wide(ExeFolder()) + L"zonepricer.exe\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(out_file);
    EXPECT_TRUE(started) << "cannot start zonepricer.exe: " << GetLastError();
    if (!started) return static_cast<DWORD>(-1);
    operate(process.dwProcessId);
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &status);
    } else {
      ADD_FAILURE() << "zonepricer.exe did not end";
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    out = ReadBytes(out_path);
    return status;
  }

  TempFolder settings_{"tool"};
  std::string folder_;
};

TEST_F(ToolWindowTest, TheDialogOpensAndClosesFromTheKeyboard) {
  struct Case {
    const char* name;
    const wchar_t* typed;  // into the period-1 price of column 1, or nothing
    WPARAM key;            // then pressed
    const char* said;      // what the tool then prints after the settings path, in code page 1251
    const char* cost;      // of the README's call afterwards, with the Russian decimal comma
  };
  static const Case kCases[] = {
      // " не изменён.", " теперь содержит подтверждённый тариф."
      {"Escape cancels", nullptr, VK_ESCAPE, " \xED\xE5 \xE8\xE7\xEC\xE5\xED\xB8\xED.\r\n",
       "2,00\r\n"},
      {"Enter confirms a new price", L"2", VK_RETURN,
       " \xF2\xE5\xEF\xE5\xF0\xFC \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 "
       "\xEF\xEE\xE4\xF2\xE2\xE5\xF0\xE6\xE4\xB8\xED\xED\xFB\xE9 "
       "\xF2\xE0\xF0\xE8\xF4.\r\n",
       "4,00\r\n"},
  };
  const std::wstring settings = L" --settings \"" + Wide(folder_) + L"\"";
  const std::string path = folder_ + "\\ZonePricer.ini";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const DWORD status = RunTool(L"edit" + settings, out, [&](DWORD process) {
      const HWND dialog = WaitForDialog(process, 15000);
      ASSERT_NE(dialog, nullptr) << "no dialog";
      // Wine shows a window's drawing on the screen a moment later.
      Sleep(800);
      if (c.typed == nullptr) {
        const std::string picture = ExeFolder() + "zonepricer_edit.png";
        EXPECT_TRUE(WriteBytes(picture, PhotographWindow(dialog))) << picture;
      } else {
        PressKey(FocusOf(dialog), VK_DOWN);
        Type(FocusOf(dialog), c.typed);
      }
      PressKey(FocusOf(dialog), c.key);
    });
    EXPECT_EQ(status, 0u) << out;
    EXPECT_EQ(out, path + c.said);
    EXPECT_EQ(
        RunTool(L"call --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5" + settings, out,
                [](DWORD) {}),
        0u);
    EXPECT_EQ(out, c.cost);
  }
}

// The same settings as Notepad's "Unicode" saves them (UTF-16 LE with a
// mark): the dialog shows the same Cyrillic titles, and its save keeps the
// file in UTF-16.
TEST_F(ToolWindowTest, TheDialogOfAUtf16FileShowsItsTitlesAndKeepsItsEncoding) {
  const std::string path = folder_ + "\\ZonePricer.ini";
  const std::string ansi = ReadBytes(path);
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(1251, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  std::string utf16 = "\xFF\xFE";
  for (const wchar_t c : wide) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  ASSERT_TRUE(WriteBytes(path, utf16));
  const std::wstring settings = L" --settings \"" + Wide(folder_) + L"\"";
  std::string out;
  const DWORD status = RunTool(L"edit" + settings, out, [&](DWORD process) {
    const HWND dialog = WaitForDialog(process, 15000);
    ASSERT_NE(dialog, nullptr) << "no dialog";
    Sleep(800);
    const std::string picture = ExeFolder() + "zonepricer_edit_utf16.png";
    EXPECT_TRUE(WriteBytes(picture, PhotographWindow(dialog))) << picture;
    PressKey(FocusOf(dialog), VK_DOWN);
    Type(FocusOf(dialog), L"2");
    PressKey(FocusOf(dialog), VK_RETURN);
  });
  EXPECT_EQ(status, 0u) << out;
  const std::string saved = ReadBytes(path);
  EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE") << "still UTF-16 LE with its mark";
  EXPECT_EQ(saved.size(), utf16.size()) << "Price1=1 became Price1=2, the rest as it was";
  EXPECT_EQ(RunTool(L"call --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5" + settings,
                    out, [](DWORD) {}),
            0u);
  EXPECT_EQ(out, "4,00\r\n");  // in the Russian decimal mark
}

// In a console (cmd) the report is written as Unicode, so the Russian folder
// name shows as it is, though the console's code page (866) is neither the
// ANSI one nor UTF-8.
TEST_F(ToolWindowTest, RussianTextIsReadableInAConsole) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  SetConsoleOutputCP(866);
  std::string out;
  EXPECT_EQ(RunTool(
                L"check --settings \"" + Wide(folder_) + L"\"", out, [](DWORD) {}, true),
            0u);
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  std::wstring shown(cells, L' ');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, shown.data(), cells, COORD{0, 0}, &read));
  shown.resize(read);
  EXPECT_NE(shown.find(L"\\Тарифы\\ZonePricer.ini"), std::wstring::npos)
      << "the console shows: " << Encode(shown);
  EXPECT_NE(shown.find(L"Предупреждений нет."), std::wstring::npos);
  if (const HWND window = GetConsoleWindow()) {
    // The report's head, with the folder's name, rather than its tail.
    const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top);
    const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left);
    const SMALL_RECT top{0, 0, columns, rows};
    SetConsoleWindowInfo(screen, TRUE, &top);
    Sleep(800);  // as for the dialog: the drawing reaches the screen later
    const std::string picture = ExeFolder() + "zonepricer_console.png";
    EXPECT_TRUE(WriteBytes(picture, PhotographWindow(window))) << picture;
  }
  CloseHandle(screen);
  FreeConsole();
}

}  // namespace
}  // namespace zp::test

// Screenshots the Windows tests write for people to look at.
#pragma once

#include <windows.h>

#include <string>

namespace zp::test {

// The window as it stands on the screen (what covers it included), as a PNG
// file's bytes; empty when it cannot be taken. Wine draws a window on the screen a moment after it
// is shown, so a caller waits a little first.
std::string PhotographWindow(HWND window);

}  // namespace zp::test

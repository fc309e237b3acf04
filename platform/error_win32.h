// Windows' error codes as our error type, for the Windows platform files
// alone: the one mapping, so that every file of this platform reports a
// failure the same way.
#pragma once

#include <windows.h>

#include <system_error>

namespace zp::platform {

// The common causes of a failed save as their portable conditions, so that
// callers can compare with std::errc on every platform; any other code as
// itself, in a category whose text is Windows' own (UTF-8). ERROR_SUCCESS,
// a failure that gave no reason, is std::errc::io_error.
std::error_code ErrorFromWin32(DWORD code);

// ErrorFromWin32(GetLastError()).
std::error_code LastError();

}  // namespace zp::platform

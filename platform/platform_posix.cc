#include "platform/platform.h"

namespace zp::platform {

char PathDelimiter() { return '/'; }
char DecimalSeparator() { return '.'; }
std::string_view NewLine() { return "\n"; }
ReadResult ReadWholeFile(const std::string&) { return {}; }
std::error_code ReplaceFileContents(const std::string&, std::string_view) {
  return std::make_error_code(std::errc::function_not_supported);
}

}  // namespace zp::platform

#include "tools/zonepricer/check/check_command.h"

#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

int RunCheck(const std::string& system_folder, CheckFormat format) {
  CheckReport report = CheckSettingsFolder(system_folder);
  report.path = ShownPath(report.path);
  if (format == CheckFormat::kText && report.file != SettingsFileStatus::kOk) {
    WriteText(Stream::kErr, "zonepricer: " + UnreadSettingsMessage(report) + "\n");
  }
  // JSON is UTF-8 wherever it goes; the report is the operator's text.
  const bool written = format == CheckFormat::kJson
                           ? WriteFileBytes(Stream::kOut, FormatCheckJson(report))
                           : WriteText(Stream::kOut, FormatCheckText(report));
  if (!written || !FlushStream(Stream::kOut)) {
    WriteText(Stream::kErr, std::string("zonepricer: ") + Tr("cannot write the output") + "\n");
    return kExitOutputFailed;
  }
  return CheckExitStatus(report);
}

}  // namespace zp::tool

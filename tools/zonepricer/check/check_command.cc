/*
 * Runs one check from start to finish: it reads the settings file into a report, prints that as
 * text or JSON and turns the outcome into an exit status. When a fix is asked for, the folder is
 * checked twice, first to learn whether anything needs rewriting and then to describe the file as
 * it stands afterwards. The second report is built from scratch, so the list of changed lines is
 * carried beside it and attached before printing.
 */
#include "tools/zonepricer/check/check_command.h"

#include <algorithm>

#include "tools/zonepricer/check/shown_text.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

namespace {

bool HasOtherSeparators(const CheckReport& report) {
  return std::any_of(report.warnings.begin(), report.warnings.end(), [](const CheckWarning& w) {
    return w.kind == CheckWarningKind::kOtherSeparator;
  });
}

// Rewrites what FixSeparators finds into the file; the lines changed go to
// `fixed`. False, said on standard error, when the save failed.
bool FixFile(const CheckReport& before, std::vector<FixedLine>& fixed) {
  // A file that was not read, or has no such warning, counts as success: nothing is written and
  // the caller goes on to its report.
  if (before.file != SettingsFileStatus::kOk || !HasOtherSeparators(before)) return true;
  const SaveResult saved = RewriteSettingsFile(before.path, [&](std::string_view text) {
    fixed.clear();
    return FixSeparators(text, before.separator, fixed);
  });
  if (saved.ok) return true;
  fixed.clear();
  std::string said = "zonepricer: " + UnableToWriteMessage(ShownPath(before.path)) + "\n";
  if (!saved.cause_text.empty()) said += "zonepricer: " + saved.cause_text + "\n";
  WriteText(Stream::kErr, said);
  return false;
}

std::string FixedLinesText(const std::vector<FixedLine>& fixed) {
  std::string out;
  for (const FixedLine& f : fixed) {
    out += FormatMessageText(Tr("line {1}: {2} -> {3}"),
                             {std::to_string(f.line), EscapedSettingsText(f.before),
                              EscapedSettingsText(f.after)}) +
           "\n";
  }
  return out.empty() ? out : out + "\n";
}

}  // namespace

ExitStatus RunCheck(const std::string& system_folder, CheckFormat format, bool fix) {
  std::vector<FixedLine> fixed;
  if (fix && !FixFile(CheckSettingsFolder(system_folder), fixed)) return kExitOutputFailed;
  CheckReport report = CheckSettingsFolder(system_folder);
  // Loading needed the path in its own bytes; from here on it is only printed.
  report.path = ShownPath(report.path);
  // Set even when the list is empty, so JSON shows an empty "fixed" array after a fix with nothing
  // to do and no such field without one.
  if (fix) report.fixed = fixed;
  if (format == CheckFormat::kText && report.file != SettingsFileStatus::kOk) {
    WriteText(Stream::kErr, "zonepricer: " + UnreadSettingsMessage(report) + "\n");
  }
  // JSON is UTF-8 wherever it goes; the report is the operator's text.
  const bool written =
      format == CheckFormat::kJson
          ? WriteFileBytes(Stream::kOut, FormatCheckJson(report))
          : WriteText(Stream::kOut, FixedLinesText(fixed) + FormatCheckText(report));
  // Flushing here brings out a write error that buffering could otherwise hide until the exit
  // status was already chosen.
  if (!written || !FlushStream(Stream::kOut)) {
    WriteText(Stream::kErr, std::string("zonepricer: ") + Tr("cannot write the output") + "\n");
    return kExitOutputFailed;
  }
  return CheckExitStatus(report);
}

}  // namespace zp::tool

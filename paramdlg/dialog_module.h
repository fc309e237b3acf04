// The C interface of the dialog module, ZonePricerDialog.so: the Qt dialog
// kept out of ZonePricer.so, so that a host that only prices calls needs no
// GUI library. ZonePricer.so loads the module from its own folder the first
// time the dialog is wanted (dialog_loader_posix.cc) and calls these entries.
//
// The entries may be called from any thread, any number of times. On the
// thread of a QApplication the host runs, the windows are the host's own;
// anywhere else they are shown by the program zonepricer-dialog beside the
// module, in a process of its own (dialog_process.h), so that Qt never
// starts in the host's process and a display that goes away ends only that
// process. No C++ exception leaves an entry.
#pragma once

#include "tariff/column_values.h"
#include "tariff/tariff_params.h"

namespace zp {

inline constexpr char kDialogModuleFileName[] = "ZonePricerDialog.so";

// Raised whenever an entry's arguments or results change meaning, so that a
// module left from another build is refused rather than called.
inline constexpr int kDialogModuleVersion = 4;

// Results of ZpDialogEditParams.
inline constexpr int kDialogConfirmed = 0;    // OK: the record holds the edited values
inline constexpr int kDialogCancelled = 1;    // Cancel, Escape, window closed: untouched
inline constexpr int kDialogUnavailable = 2;  // nothing shown: untouched

inline constexpr char kDialogVersionEntry[] = "ZpDialogVersion";
inline constexpr char kDialogEditParamsEntry[] = "ZpDialogEditParams";
inline constexpr char kDialogShowMessageEntry[] = "ZpDialogShowMessage";
inline constexpr char kDialogServeEntry[] = "ZpDialogServe";

}  // namespace zp

extern "C" {

// A column value whose text in the settings file did not read: that text
// (NUL-terminated, bytes as in the titles) and its line; `text` is null for
// a value that read.
struct ZpUnreadValue {
  const char* text;
  unsigned line;
};

// Returns kDialogModuleVersion of the build the module comes from.
using ZpDialogVersionFn = int (*)();

// Shows the modal parameters dialog for `*params` and waits for the
// operator. `params_size` must be sizeof(zp::TTariffParams) (a mismatch gives
// kDialogUnavailable); `decimal_separator` is the separator the cells show;
// `utf8_file` is nonzero when the settings file started with a UTF-8
// byte-order mark (how the titles are decoded). `unread` is null or holds
// zp::kColumnValueCount entries, by zp::ColumnValueIndex: the values to mark
// as not read from the file. The record and
// `*edited_values` are only written, all at once, when the result is
// kDialogConfirmed: then only the record's ten column values change, and
// `*edited_values` gets bit zp::ColumnValueIndex(column, field) set for each
// value whose cell the operator changed. `edited_values` may be null. When
// no display can be reached, or the dialog's process cannot start or ends
// without an answer (its display connection broke), the result is
// kDialogUnavailable.
using ZpDialogEditParamsFn = int (*)(zp::TTariffParams* params, int params_size,
                                     char decimal_separator, int utf8_file,
                                     const ZpUnreadValue* unread, unsigned* edited_values);

// Shows `message` (UTF-8; invalid bytes show as replacement characters) in a
// modal error box and waits until the operator closes it. Does nothing when
// no dialog can be shown or `message` is null.
using ZpDialogShowMessageFn = void (*)(const char* message);

// In the dialog's own process, on its main thread: answers the one request
// that comes over the socket `connection`, starting Qt for it (a
// QApplication kept for the life of the process, the C locale left as it
// was). Returns 0 once the reply is sent, else 1.
using ZpDialogServeFn = int (*)(int connection);

}  // extern "C"

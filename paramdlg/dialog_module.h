// The C interface of the dialog module, ZonePricerDialog.so: the Qt dialog
// kept out of ZonePricer.so, so that a host that only prices calls needs no
// GUI library. ZonePricer.so loads the module from its own folder the first
// time the dialog is wanted (dialog_loader_posix.cc) and calls these entries.
//
// Every entry runs on the calling thread, which must be the thread of the
// process's QApplication when one exists; on any other thread the entries
// report the dialog as unavailable. No C++ exception leaves an entry.
#pragma once

#include "tariff/column_values.h"
#include "tariff/tariff_params.h"

namespace zp {

inline constexpr char kDialogModuleFileName[] = "ZonePricerDialog.so";

// Raised whenever an entry's arguments or results change meaning, so that a
// module left from another build is refused rather than called.
inline constexpr int kDialogModuleVersion = 3;

// Results of ZpDialogEditParams.
inline constexpr int kDialogConfirmed = 0;    // OK: the record holds the edited values
inline constexpr int kDialogCancelled = 1;    // Cancel, Escape, window closed: untouched
inline constexpr int kDialogUnavailable = 2;  // nothing shown: untouched

inline constexpr char kDialogVersionEntry[] = "ZpDialogVersion";
inline constexpr char kDialogEditParamsEntry[] = "ZpDialogEditParams";
inline constexpr char kDialogShowMessageEntry[] = "ZpDialogShowMessage";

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
// value whose cell the operator changed. `edited_values` may be null. A process
// without a QApplication gets one, created on this call and kept for the
// life of the process, with the C locale left as it was; when no display can
// be reached the result is kDialogUnavailable and Qt is not started.
using ZpDialogEditParamsFn = int (*)(zp::TTariffParams* params, int params_size,
                                     char decimal_separator, int utf8_file,
                                     const ZpUnreadValue* unread, unsigned* edited_values);

// Shows `message` (UTF-8; invalid bytes show as replacement characters) in a
// modal error box and waits until the operator closes it. Does nothing when
// no dialog can be shown or `message` is null.
using ZpDialogShowMessageFn = void (*)(const char* message);

}  // extern "C"

// The dialog in a process of its own. The dialog module hands a request to
// a small program beside it (zonepricer-dialog), which loads the module
// again, shows the window on its own main thread and answers. So the host's
// threads never meet Qt's one GUI thread, and when the display connection
// breaks, which makes the toolkit end its process, the process that ends is
// the dialog's, never the host's.
//
// Both ends are the same build of the module: the request and the reply are
// the records below, sent as they lie in memory over a local socket.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tariff/tariff_params.h"

namespace zp {

inline constexpr char kDialogRunnerFileName[] = "zonepricer-dialog";

struct DialogRequest {
  enum class Kind : std::uint32_t { kEditParams = 1, kShowMessage = 2 };
  Kind kind = Kind::kEditParams;
  char decimal_separator = '.';  // kEditParams: the separator the cells show
  bool utf8_file = false;        // kEditParams: how the titles are decoded
  TTariffParams params{};        // kEditParams: what the dialog shows
  std::string message;           // kShowMessage: UTF-8 text; kEditParams: the values that did
                                 // not read from the file (dialog_module_qt.cc packs them)
};

struct DialogReply {
  int result = 0;          // a kDialog... result of dialog_module.h; kShowMessage: 0
  unsigned edited = 0;     // kDialogConfirmed: the values whose cells were changed
  TTariffParams params{};  // kDialogConfirmed: the record as confirmed
};

// Starts the program at `runner` (a regular, executable file, else nothing
// is started), hands it `request` and waits until it has ended. Returns true
// with its reply in `reply` when it answered in full; false when it could
// not be started or ended without answering (it crashed, or the toolkit
// ended it because the display went away). The program gets the host's
// environment, an empty signal mask, default signal handlers and none of
// the host's descriptors; no signal reaches the host through the
// connection. Blocks the calling thread; any thread, also several at once.
bool RunInDialogProcess(const std::string& runner, const DialogRequest& request,
                        DialogReply& reply);

// The other end, in the program: reads one request from the connection
// `fd`, has `serve` answer it and sends the reply. Returns false when no
// whole request came or the reply could not be sent.
bool ServeDialogRequest(int fd, const std::function<DialogReply(const DialogRequest&)>& serve);

}  // namespace zp

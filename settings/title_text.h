// Column titles as text to show. A settings file holds its titles as bytes:
// UTF-8 when Notepad saved it with a byte-order mark or another editor wrote
// UTF-8, the system's single-byte code page when it comes from an older
// Windows tool. Every place that shows a title (both dialogs, the host tool)
// decodes it here, so they all agree.
#pragma once

#include <string>
#include <string_view>

namespace zp {

// The title `bytes` as UTF-8, decided by one rule: the text is UTF-8 when
// the file started with a UTF-8 byte-order mark (`utf8_file`), or when it is
// well-formed UTF-8 holding a byte above 0x7F; anything else is the system's
// single-byte code page, decoded by platform::SingleByteToUtf8. In a UTF-8
// file each byte that starts no well-formed sequence shows as U+FFFD. A
// title of 255 bytes or more that is well-formed UTF-8 but for a sequence
// cut short at its end (the settings file's length limit cuts titles by
// bytes) is UTF-8 and shown without that partial character. Never fails but
// for lack of memory; an empty text gives "". Pure; any thread.
std::string TitleToUtf8(std::string_view bytes, bool utf8_file);

}  // namespace zp

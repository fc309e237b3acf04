// The tool's texts in the user's language. Every text the tool shows is
// written in English in the code, marked with Tr or TrN so that xgettext
// finds it, and looked up in the "zonepricer" catalogue (po/<lang>.po,
// compiled to share/locale/<lang>/LC_MESSAGES/zonepricer.mo). Exactly one
// lookup is compiled in: messages_posix.cc (the C library's gettext) or
// messages_win32.cc (the same .mo files, read by MoCatalog).
//
// Placeholders are numbered, {1} to {9}, so that a translation may put
// them in another order; FormatMessageText replaces them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zp::tool {

// Chooses the language and finds the catalogues relative to the running
// program (its folder's ../share/locale, or locale/ beside it on Windows).
// Call once, first thing in main, before any other thread exists. Without
// it, and when no catalogue is found for the language, Tr returns the
// English text. Sets the process's LC_MESSAGES category on POSIX and no
// other part of its locale.
void StartMessages();

// The translation of `english` (a string literal), UTF-8; `english` itself
// when there is none. The result lives as long as the process.
const char* Tr(const char* english);

// The form of a text with a count `n` that the language uses for n: for
// English `singular` when n is 1, else `plural`; Russian has three forms.
const char* TrN(const char* singular, const char* plural, unsigned long long n);

// `text` with {1}..{9} replaced by the given values in order; a placeholder
// with no value, and any other brace, is kept as it stands. Pure.
std::string FormatMessageText(std::string_view text,
                              std::initializer_list<std::string_view> values);

// The first `bytes` bytes of `text` (all of it when shorter), for quoting a
// long text in a message; backed off to the start of a character when `text`
// is valid UTF-8, so that no character is shown in half. Pure.
std::string_view TextHead(std::string_view text, std::size_t bytes);

}  // namespace zp::tool

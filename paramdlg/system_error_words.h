// A system error in the words of the user's language, for the operator.
#pragma once

#include <string>
#include <system_error>

namespace zp {

// How the system words `error` in the language the user's environment asks
// for (LC_ALL, LC_MESSAGES, LANG), UTF-8, whatever locale the host has set;
// the host's locale, global and per thread, stays as it was. Errors of no
// system category give their own message(). Empty only when memory ran out.
std::string CauseInUserLanguage(std::error_code error);

}  // namespace zp

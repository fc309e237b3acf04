#include "paramdlg/system_error_words.h"

#include <locale.h>
#include <string.h>

namespace zp {

std::string CauseInUserLanguage(std::error_code error) {
  try {
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
      return error.message();
    }
    // The user's message language, with UTF-8 characters: the box shows
    // UTF-8, whatever character set the host runs with.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    locale_t user = utf8 != nullptr ? newlocale(LC_MESSAGES_MASK, "", utf8) : nullptr;
    if (user == nullptr) {
      if (utf8 != nullptr) freelocale(utf8);
      return error.message();
    }
    // Only this thread, only for this call: strerror translates through the
    // thread's locale.
    const locale_t previous = uselocale(user);
    std::string words = strerror(error.value());
    uselocale(previous);
    freelocale(user);
    return words;
  } catch (...) {
    return {};
  }
}

}  // namespace zp

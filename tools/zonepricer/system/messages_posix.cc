#include <libintl.h>
#include <locale.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

constexpr char kDomain[] = "zonepricer";

}  // namespace

void StartMessages() {
  // Only the messages category: numbers are read and written by our own
  // rules, never the C library's, and the decimal separator of the
  // settings file is taken from a private locale object.
  const char* chosen = setlocale(LC_MESSAGES, "");
  // gettext ignores LANGUAGE under the plain C locale; a user who asked for
  // a language by LANGUAGE alone (LANGUAGE=ru zonepricer ...) still gets it.
  const char* language = std::getenv("LANGUAGE");
  if (language != nullptr && *language != '\0' &&
      (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0)) {
    setlocale(LC_MESSAGES, "C.UTF-8");
  }
  // Installed, the catalogues are in ../share/locale from bin/; a build
  // folder keeps them in the same place relative to its bin/.
  const std::string program = ProgramFolder();
  if (!program.empty()) {
    const std::string folder = program + "../share/locale";
    if (KindOfPath(folder) == PathKind::kFolder) bindtextdomain(kDomain, folder.c_str());
  }
  // The tool's text is UTF-8 whatever the terminal's locale says.
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

const char* TrN(const char* singular, const char* plural, unsigned long long n) {
  // ngettext takes an unsigned long; a count beyond it is plural in every
  // language's rule we ship, as the largest one is.
  const unsigned long count = n > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(n);
  return dngettext(kDomain, singular, plural, count);
}

}  // namespace zp::tool

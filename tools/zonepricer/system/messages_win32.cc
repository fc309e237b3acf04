#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/mo_catalog.h"
#include "tools/zonepricer/system/tool_platform.h"

// mingw has no libintl, and the tool must not ask an operator to install
// one: the catalogues msgfmt makes are read here directly.
namespace zp::tool {
namespace {

std::optional<MoCatalog>& Catalog() {
  static std::optional<MoCatalog> catalog;
  return catalog;
}

// The language the user asked for: the variables gettext reads, in its
// order (a list in LANGUAGE: its first entry), else Windows' display
// language. "C" and "POSIX" ask for English.
std::string ChosenLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string language(value);
    language = language.substr(0, language.find(':'));
    if (language == "C" || language == "POSIX" || language.rfind("C.", 0) == 0) return "en";
    return language;
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? "ru" : "en";
}

// "ru_RU.UTF-8" -> "ru": the catalogues are by language only.
std::string LanguageCode(const std::string& language) {
  return language.substr(0, language.find_first_of("_.@-"));
}

std::optional<std::string> ReadFile(const std::string& utf8_path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(utf8_path), std::fclose);
  if (!file) return std::nullopt;
  std::string bytes;
  char block[8192];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
    bytes.append(block, got);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace

void StartMessages() {
  const std::string code = LanguageCode(ChosenLanguage());
  if (code.empty() || code == "en") return;
  const std::string program = ProgramFolder();
  if (program.empty()) return;
  // Beside the program in the operator's archive; ..\share\locale in a
  // build folder, as on Linux.
  for (const char* folder : {"locale\\", "..\\share\\locale\\"}) {
    const auto bytes = ReadFile(program + folder + code + "\\LC_MESSAGES\\zonepricer.mo");
    if (!bytes) continue;
    Catalog() = MoCatalog::Parse(*bytes, PluralRuleOf(code));
    if (Catalog()) return;
  }
}

const char* Tr(const char* english) {
  const char* found = Catalog() ? Catalog()->Find(english) : nullptr;
  return found != nullptr ? found : english;
}

const char* TrN(const char* singular, const char* plural, unsigned long long n) {
  const char* found = Catalog() ? Catalog()->FindPlural(singular, n) : nullptr;
  if (found != nullptr) return found;
  return n == 1 ? singular : plural;
}

}  // namespace zp::tool

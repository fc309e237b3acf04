/*
 * Joins a folder and the settings file name, adding the delimiter where needed.
 */
#include "settings/settings_path.h"

namespace zp {

std::string SettingsFilePath(std::string_view folder, char delimiter) {
  std::string path(folder);
  if (path.empty() || path.back() != delimiter) path += delimiter;
  path += kSettingsFileName;
  return path;
}

}  // namespace zp

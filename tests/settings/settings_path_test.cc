/*
 * Checks, over a table of folder and delimiter pairs, that the settings path is the folder, one
 * delimiter unless the folder already ends in it, and then the file name.
 */
#include "settings/settings_path.h"

#include <gtest/gtest.h>

namespace zp {
namespace {

TEST(SettingsFilePath, AppendsOneDelimiterAndTheFileName) {
  struct Case {
    const char* name;
    const char* folder;
    char delimiter;
    const char* expected;
  };
  // Only the delimiter passed in counts as a trailing one: "C:/PBX/" with a backslash gains one
  // after its slash. An empty folder gains one too.
  static const Case kCases[] = {
      {"posix without delimiter", "/srv/pbx", '/', "/srv/pbx/ZonePricer.ini"},
      {"posix with delimiter", "/srv/pbx/", '/', "/srv/pbx/ZonePricer.ini"},
      {"posix empty folder", "", '/', "/ZonePricer.ini"},
      {"posix backslash is a plain character", "/srv/pbx\\", '/', "/srv/pbx\\/ZonePricer.ini"},
      {"windows without delimiter", "C:\\PBX", '\\', "C:\\PBX\\ZonePricer.ini"},
      {"windows with delimiter", "C:\\PBX\\", '\\', "C:\\PBX\\ZonePricer.ini"},
      {"windows forward slash still gets a backslash", "C:/PBX/", '\\', "C:/PBX/\\ZonePricer.ini"},
      {"windows empty folder", "", '\\', "\\ZonePricer.ini"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SettingsFilePath(c.folder, c.delimiter), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zp

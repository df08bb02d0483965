/*
 * Checks the INI reader and writer through files in a temporary directory. Load parses sections
 * and key=value lines, and Value looks them up with section and key names matched in any letter
 * case. Set followed by Save writes the file back with its comments, blank lines and order kept.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kesta {
namespace {

// Reads the file as raw bytes so the saved text, line ends included, can be compared exactly.
std::string TextOf(const std::filesystem::path& file) {
  const auto bytes = testing::ReadBytes(file);
  return {bytes.begin(), bytes.end()};
}

TEST(IniFile, ReadsValuesOfTheNamedSectionInAnyLetterCase) {
  testing::TempDir dir;
  const std::string text =
      "; written by hand\r\n[other]\r\nselected=9\r\n\r\n[Port]\r\n  Selected = 3 \r\ndevice=COM4\r\n";
  testing::WriteBytes(dir / "port.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
  const IniFile ini = IniFile::Load(dir / "port.ini");
  // Keys and values are trimmed, so the line "  Selected = 3 " yields "3".
  EXPECT_EQ(ini.Value("port", "selected"), "3");
  EXPECT_EQ(ini.Value("PORT", "DEVICE"), "COM4");
  EXPECT_EQ(ini.Value("other", "selected"), "9");
  EXPECT_EQ(ini.Value("port", "missing"), std::nullopt);
  EXPECT_EQ(ini.Value("none", "selected"), std::nullopt);
  // A file that does not exist loads with no keys at all, rather than failing.
  EXPECT_EQ(IniFile::Load(dir / "absent.ini").Value("port", "selected"), std::nullopt);
}

TEST(IniFile, SettingAKeyKeepsEverythingElse) {
  testing::TempDir dir;
  const std::string text = "; comment\n[port]\nselected=1\n\n[window]\nwidth=800\n";
  testing::WriteBytes(dir / "a.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
  IniFile ini = IniFile::Load(dir / "a.ini");
  ini.Set("port", "selected", "2");
  ini.Set("port", "device", "COM3");
  ini.Set("window", "height", "600");
  ini.Set("new", "key", "value");
  // The "sub" directory does not exist yet, so this succeeds only if Save creates it.
  ASSERT_TRUE(ini.Save(dir / "sub" / "a.ini"));

  const IniFile again = IniFile::Load(dir / "sub" / "a.ini");
  EXPECT_EQ(again.Value("port", "selected"), "2");
  EXPECT_EQ(again.Value("port", "device"), "COM3");
  EXPECT_EQ(again.Value("window", "width"), "800");
  EXPECT_EQ(again.Value("window", "height"), "600");
  EXPECT_EQ(again.Value("new", "key"), "value");
  std::string saved = TextOf(dir / "sub" / "a.ini");
  // Carriage returns are removed so the check holds whichever line end Save writes. A new key goes
  // after its section's last key and before the blank line, and a new section goes at the end.
  saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());
  EXPECT_EQ(saved, "; comment\n[port]\nselected=2\ndevice=COM3\n\n[window]\nwidth=800\nheight=600\n\n[new]\nkey=value\n");
}

}  // namespace
}  // namespace kesta

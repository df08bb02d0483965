/*
 * Checks the UTF-8 helpers. IsUtf8 accepts only well-formed text, and RepairedUtf8 replaces each
 * byte that is not part of a valid sequence with its own replacement sequence. Utf8OfTerminalText
 * converts command-line text from the encoding of the current POSIX locale.
 */
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kesta {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Text, WellFormedTextOnlyAndEachStrayByteReplaced) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    std::string repaired;
  };
  const std::string r = kReplacement;
  // Each rejected byte is replaced on its own: the overlong two-byte form gives two replacements,
  // the encoded surrogate three, and the four-byte value past the top of Unicode four.
  const Case cases[] = {
      {"ascii", "Lenina 5", true, "Lenina 5"},
      {"cyrillic", "ул. Ленина 5", true, "ул. Ленина 5"},
      {"four bytes", "\xF0\x9F\x94\x91", true, "\xF0\x9F\x94\x91"},
      {"cp1251", "\xCB\xE5\xED\xE8\xED\xE0", false, r + r + r + r + r + r},
      {"cut short", "\xD0", false, r},
      {"overlong slash", "\xC0\xAF", false, r + r},
      {"surrogate", "\xED\xA0\x80", false, r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r},
      {"mixed", "Мира \xE8 3", false, "Мира " + r + " 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8(c.text), c.utf8);
    EXPECT_EQ(RepairedUtf8(c.text), c.repaired);
    EXPECT_TRUE(IsUtf8(RepairedUtf8(c.text)));
  }
}

// The terminal's encoding from POSIX locales (Windows hands the tool its arguments in UTF-16).
#ifndef _WIN32
// The environment of one case, put back afterwards.
struct Environment {
  // Remembers, for each name, whether it was set and to what, before overwriting it.
  explicit Environment(std::vector<std::pair<const char*, std::string>> values) {
    for (auto& [name, value] : values) {
      const char* before = std::getenv(name);
      saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      setenv(name, value.c_str(), 1);
    }
  }
  ~Environment() {
    // A name that was unset before is unset again rather than left empty.
    for (const auto& [name, value] : saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(Utf8Text, TerminalTextIsTakenInTheLocalesEncoding) {
  char pattern[] = "/tmp/kesta-locales-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path locales = pattern;
  // Deletes the locale folder even when a later ASSERT returns from the test early.
  struct Removed {
    std::filesystem::path folder;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } removed{locales};
  // Builds a CP1251 Russian locale in the temporary folder; LOCPATH below lets the C library find
  // it there.
  const std::string make = "localedef -i ru_RU -f CP1251 " + (locales / "ru_RU.CP1251").string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef could not make a CP1251 locale";
  const std::string cp1251 = "\xCB\xE5\xED\xE8\xED\xE0 5";
  // Starts true so the first EXPECT_FALSE proves the call writes the flag.
  bool repaired = true;
  {
    const Environment terminal({{"LOCPATH", locales.string()}, {"LC_ALL", "ru_RU.CP1251"}});
    EXPECT_EQ(Utf8OfTerminalText(cp1251, &repaired), "Ленина 5");
    EXPECT_FALSE(repaired);
  }
  {
    const Environment terminal({{"LC_ALL", std::string("C.UTF-8")}});
    EXPECT_EQ(Utf8OfTerminalText("Ленина 5", &repaired), "Ленина 5");
    EXPECT_FALSE(repaired);
    const std::string r = kReplacement;
    // Under a UTF-8 locale the six CP1251 bytes are invalid, so each is replaced and the flag is
    // set.
    EXPECT_EQ(Utf8OfTerminalText(cp1251, &repaired), r + r + r + r + r + r + " 5");
    EXPECT_TRUE(repaired);
  }
}
#endif

}  // namespace
}  // namespace kesta

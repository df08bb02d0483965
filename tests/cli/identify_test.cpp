// kesta-px-cli identify on image files: the right type on the first line for each of the seven
// types, a blank chip, and the exit statuses of one, several and no fitting type.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cli/cli.h"
#include "document/document.h"
#include "keydb/crc8.h"
#include "layouts/layout_test_support.h"
#include "layouts/type_recognition.h"
#include "support/temp_dir.h"

namespace kesta::cli {
namespace {

using testing::TempDir;
using testing::WriteBytes;

struct CliRun {
  int status;
  std::string out;
  std::string err;
  std::string FirstLine() const { return out.substr(0, out.find('\n')); }
};

CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliIdentify, NamesEachTypeOnTheFirstLine) {
  TempDir dir;
  struct Row {
    IntercomType type;
    bool ds1995;
    const char* name;
  };
  const Row rows[] = {
      {IntercomType::Fim72, false, "ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71"},
      {IntercomType::Fim71, false, "ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71"},
      {IntercomType::Tev50, false, "ТЕВ 50_51_52"},
      {IntercomType::Fim84, false, "ФИМ-84"},
      {IntercomType::Fim86, false, "ФИМ-86"},
      {IntercomType::S20, false, "S20 (DS1996)"},
      {IntercomType::S20, true, "S20 (DS1995)"},
      {IntercomType::Fim72M, false, "ФИМ-72M"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // New as the program makes it: the page shown brings FIM-84's lock-open time into its range.
    Document doc;
    doc.selection.type = row.type;
    NewDocument(doc);
    KeyDatabase& db = doc.db;
    db.KeyTable[5] = SlotOfKey({0x21, 0x43, 0x65});
    db.CodeTable[2] = 0x2580;  // types 2 and 3 keep no codes; their layouts leave it out
    const Image image = row.ds1995 ? test::Ds1995ImageOf(db) : LayoutInfoOf(row.type).store(db);
    const std::string file = (dir / "chip.bin").string();
    WriteBytes(dir / "chip.bin", image);

    const CliRun plain = Cli({"identify", file});
    EXPECT_EQ(plain.status, kDone) << plain.out << plain.err;
    EXPECT_EQ(plain.FirstLine().rfind(std::string("+ ") + row.name + ": 100 %", 0), 0u) << plain.out;
    EXPECT_NE(plain.out.find(std::string("\nТип: ") + row.name + "\n"), std::string::npos) << plain.out;

    const std::string chip(ChipName(LayoutInfoOf(row.type, row.ds1995).chip));
    const CliRun withChip = Cli({"identify", file, "--chip", chip, "--json"});
    EXPECT_EQ(withChip.status, kDone);
    EXPECT_EQ(withChip.out.rfind("{\"verdict\": \"one-type\"", 0), 0u) << withChip.out;
    EXPECT_NE(withChip.out.find(std::string("{\"name\": \"") + row.name + "\", \"type\": " +
                                std::to_string(IndexOf(row.type == IntercomType::Fim71 ? IntercomType::Fim72 : row.type)) +
                                ", \"possible\": true"),
              std::string::npos)
        << withChip.out;
  }
}

TEST(CliIdentify, BlankSeveralAndNoneHaveTheirOwnStatus) {
  TempDir dir;
  WriteBytes(dir / "ff.bin", Image(2048, 0xFF));
  const CliRun blank = Cli({"identify", (dir / "ff.bin").string(), "--chip", "24c16"});
  EXPECT_EQ(blank.status, kDone);
  EXPECT_EQ(blank.out, "Микросхема чистая: все байты FF\n");

  // A FIM-84 image whose unused byte 7 happens to hold the FIM-72 header CRC: both layouts hold.
  Image both(2048, 0xFF);
  both[4] = 0x07;  // concierge apartment; for the FIM-72 layout the common code's low byte
  both[6] = 0x05;  // lock-open time; the common code's high byte
  bool found = false;
  for (int flags = 0; flags < 256 && !found; ++flags) {
    both[5] = static_cast<std::uint8_t>(flags);
    found = Crc8(std::span(both).first(7)) == 0xFF;
  }
  ASSERT_TRUE(found);
  both[100] = 0x12;  // a key of apartment 15 (FIM-72) or of apartment 1 (FIM-84)
  WriteBytes(dir / "both.bin", both);
  const CliRun several = Cli({"identify", (dir / "both.bin").string()});
  EXPECT_EQ(several.status, kSeveralTypes) << several.out;
  EXPECT_NE(several.out.find("Возможны несколько типов: ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71; ФИМ-84"),
            std::string::npos)
      << several.out;

  std::mt19937 rng(3);
  Image noise(8192);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  WriteBytes(dir / "noise.bin", noise);
  const CliRun none = Cli({"identify", (dir / "noise.bin").string()});
  EXPECT_EQ(none.status, kNoTypeFits);
  EXPECT_NE(none.out.find("Тип не определён"), std::string::npos) << none.out;
  // Every 8192-byte layout is listed with what broke it.
  EXPECT_NE(none.out.find("- ФИМ-72M: "), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("- S20 (DS1996): "), std::string::npos) << none.out;
}

TEST(CliIdentify, WrongUsageAndMissingFiles) {
  TempDir dir;
  EXPECT_EQ(Cli({"identify"}).status, kUsage);
  EXPECT_EQ(Cli({"identify", "--port", "/dev/null"}).status, kUsage);  // no chip named
  WriteBytes(dir / "x.bin", Image(2048, 0x00));
  EXPECT_EQ(Cli({"identify", (dir / "x.bin").string(), "--chip", "24c99"}).status, kUsage);
  const CliRun missing = Cli({"identify", (dir / "missing.bin").string()});
  EXPECT_EQ(missing.status, kFileProblem);
  EXPECT_NE(missing.err.find("missing.bin"), std::string::npos) << missing.err;
  WriteBytes(dir / "big.bin", Image(LongestImage() + 1, 0x12));
  EXPECT_EQ(Cli({"identify", (dir / "big.bin").string()}).status, kFileProblem);
}

}  // namespace
}  // namespace kesta::cli

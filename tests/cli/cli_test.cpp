/*
 * Runs RunCli in-process with an argument vector and two string streams, then checks the exit
 * status, message fragments on the error stream, and the files the command made, read back as raw
 * bytes or through Deserialize. Tests that touch files work in a fresh TempDir, and most first
 * make a data file or image with "new", so a broken "new" shows up across convert, report,
 * fill-codes, info and find-key tests. The statuses compared are the cli constants kDone, kUsage,
 * kFileProblem, kIntegrityRejected and kKeyNotFound.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "document/data_files.h"
#include "document/document.h"
#include "document/utf8_path.h"
#include "layouts/grid_geometry.h"
#include "keydb/encodings.h"
#include "kesta_version.h"
#include "report/report.h"
#include "support/temp_dir.h"

namespace kesta::cli {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// One RunCli call's result: its return status and everything it wrote to standard output and
// standard error.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Each call gets its own pair of streams, so text from an earlier run never reaches a later check.
CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

// A file of the wrong size fails the EXPECT but the test goes on: record is zero-filled first and
// copy_n takes at most kRecordSize bytes, so a 100-byte file yields 100 real bytes and zeros after
// them, and a longer file is cut to the record size.
KeyDatabase ReadRecord(const std::filesystem::path& path) {
  const auto bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), kRecordSize);
  RecordBytes record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kRecordSize), record.begin());
  return Deserialize(record);
}

TEST(CliNew, WritesEachTypesDataFileAndImage) {
  TempDir dir;
  // Indexed by IndexOf(type), so the order must follow the type indices 0 to 6; e.g. index 5
  // expects 8192 bytes and index 6 expects 8194. The same "new" command writes a data record for
  // .kst and a chip image for .bin.
  const std::size_t imageSizes[] = {2048, 2048, 2042, 2048, 4896, 8192, 8194};
  for (IntercomType type : kAllIntercomTypes) {
    SCOPED_TRACE(IndexOf(type));
    const std::string t = std::to_string(IndexOf(type));
    ASSERT_EQ(Cli({"new", "--type", t, (dir / "n.kst").string()}).status, kDone);
    const KeyDatabase db = ReadRecord(dir / "n.kst");
    EXPECT_EQ(TypeNamed(db), type);
    EXPECT_EQ(db.SystemPassword, 0x7394);
    ASSERT_EQ(Cli({"new", "--type", t, (dir / "n.bin").string()}).status, kDone);
    EXPECT_EQ(ReadBytes(dir / "n.bin").size(), imageSizes[IndexOf(type)]);
  }
}

// The tool's arguments are UTF-8 (its main makes them so on Windows); the files made and named in
// the messages carry the same letters, not the system's narrow code page's idea of them.
TEST(CliFiles, CyrillicNamesReachTheFileSystemAsWritten) {
  TempDir dir;
  // The folder is taken as UTF-8 text so the Cyrillic names appended to it reach RunCli as UTF-8,
  // as the tool's main would pass them.
  const std::string folder = Utf8OfPath(dir.path());
  ASSERT_EQ(Cli({"new", "--type", "6", folder + "/ключи.kst"}).status, kDone);
  ASSERT_EQ(Cli({"convert", folder + "/ключи.kst", folder + "/образ.bin", "--type", "6"}).status, kDone);
  // The folder must hold exactly these two names; a name mangled by a wrong code page would show
  // up here as a different entry.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(Utf8OfPath(entry.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ключи.kst", "образ.bin"}));
  // Opened through PathFromUtf8, the image has the 8194 bytes of a type 6 image.
  EXPECT_EQ(ReadBytes(PathFromUtf8(folder + "/образ.bin")).size(), 8194u);

  // A missing source must be reported with its Cyrillic name as written.
  const CliRun missing = Cli({"convert", folder + "/нет-такого.kst", folder + "/y.kst"});
  EXPECT_EQ(missing.status, kFileProblem);
  EXPECT_NE(missing.err.find("нет-такого.kst"), std::string::npos) << missing.err;
}

TEST(CliNew, ShowingTheTypeThreePageBringsTheLockTimeIntoRange) {
  TempDir dir;
  // The type is given by its name rather than its index, and the new record must carry 12 in
  // CommonCode.
  ASSERT_EQ(Cli({"new", "--type", "ФИМ-84", (dir / "n.kst").string()}).status, kDone);
  EXPECT_EQ(ReadRecord(dir / "n.kst").CommonCode, 12);
}

TEST(CliConvert, TypeSixDataFileToImageAndBack) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "6", (dir / "x.kst").string()}).status, kDone);
  // The image is 8194 bytes, then converting it back yields a record whose tables, passwords and
  // volume match the first, and whose type reads back as Fim72M.
  ASSERT_EQ(Cli({"convert", (dir / "x.kst").string(), (dir / "x.bin").string(), "--type", "6"}).status, kDone);
  EXPECT_EQ(ReadBytes(dir / "x.bin").size(), 8194u);
  ASSERT_EQ(Cli({"convert", (dir / "x.bin").string(), (dir / "y.kst").string(), "--type", "6"}).status, kDone);
  const KeyDatabase x = ReadRecord(dir / "x.kst");
  const KeyDatabase y = ReadRecord(dir / "y.kst");
  EXPECT_EQ(y.KeyTable, x.KeyTable);
  EXPECT_EQ(y.CodeTable, x.CodeTable);
  EXPECT_EQ(y.ServicePassword, x.ServicePassword);
  EXPECT_EQ(y.VolumeLevel, x.VolumeLevel);
  EXPECT_EQ(TypeNamed(y), IntercomType::Fim72M);
}

TEST(CliConvert, BlankChipImageAsksTheIntegrityQuestion) {
  TempDir dir;
  // A 2048-byte image of all 0xFF bytes: without a choice the integrity question rejects it and no
  // output file is left behind.
  WriteBytes(dir / "ff.bin", std::vector<std::uint8_t>(2048, 0xFF));
  const CliRun rejected = Cli({"convert", (dir / "ff.bin").string(), (dir / "out.kst").string(), "--type", "0"});
  EXPECT_EQ(rejected.status, kIntegrityRejected);
  EXPECT_NE(rejected.err.find("Нарушение целостности данных"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.kst"));

  // With "continue" the blank bytes are taken as they are, so both passwords read FFFF and type 0
  // is Fim72.
  const CliRun accepted = Cli({"convert", (dir / "ff.bin").string(), (dir / "out.kst").string(), "--type", "0",
                               "--on-integrity-error", "continue"});
  ASSERT_EQ(accepted.status, kDone) << accepted.err;
  const KeyDatabase db = ReadRecord(dir / "out.kst");
  EXPECT_EQ(CodeText(db.ServicePassword), "FFFF");
  EXPECT_EQ(CodeText(db.SystemPassword), "FFFF");
  EXPECT_EQ(TypeNamed(db), IntercomType::Fim72);
}

TEST(CliConvert, ToAnotherTypeRelabelsTheData) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "2", (dir / "a.kst").string()}).status, kDone);
  // Relabelling type 2 as type 6 keeps ConfigFlags with mask 0x5F, clearing bits 5 and 7;
  // relabelling the same file as type 3 is refused as a usage error.
  ASSERT_EQ(Cli({"convert", (dir / "a.kst").string(), (dir / "b.kst").string(), "--to-type", "6"}).status, kDone);
  const KeyDatabase db = ReadRecord(dir / "b.kst");
  EXPECT_EQ(TypeNamed(db), IntercomType::Fim72M);
  EXPECT_EQ(db.ConfigFlags, ReadRecord(dir / "a.kst").ConfigFlags & 0x5F);
  EXPECT_EQ(Cli({"convert", (dir / "a.kst").string(), (dir / "c.kst").string(), "--to-type", "3"}).status, kUsage);
}

TEST(CliConvert, DataFileOfAnUnknownTypeIsRejectedUnlessTold) {
  TempDir dir;
  // A record of zero bytes names no type: rejected by default, given the selector's first type
  // (Fim72) with "continue", and the forced type with --type 4.
  WriteBytes(dir / "zero.kst", std::vector<std::uint8_t>(kRecordSize, 0));
  const CliRun rejected = Cli({"convert", (dir / "zero.kst").string(), (dir / "out.kst").string()});
  EXPECT_EQ(rejected.status, kIntegrityRejected);
  EXPECT_NE(rejected.err.find("Данные повреждены"), std::string::npos);
  ASSERT_EQ(
      Cli({"convert", (dir / "zero.kst").string(), (dir / "out.kst").string(), "--on-integrity-error", "continue"})
          .status,
      kDone);
  EXPECT_EQ(TypeNamed(ReadRecord(dir / "out.kst")), IntercomType::Fim72) << "the selector's first type";
  ASSERT_EQ(Cli({"convert", (dir / "zero.kst").string(), (dir / "out4.kst").string(), "--type", "4"}).status, kDone);
  EXPECT_EQ(TypeNamed(ReadRecord(dir / "out4.kst")), IntercomType::Fim86);
}

TEST(CliConvert, ShortDataFileWarnsAndGoesOn) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "0", (dir / "full.kst").string()}).status, kDone);
  auto bytes = ReadBytes(dir / "full.kst");
  bytes.resize(100);
  WriteBytes(dir / "short.kst", bytes);
  // A 100-byte data file only warns: the status is kDone and the first 100 bytes of the output
  // equal the input.
  const CliRun run = Cli({"convert", (dir / "short.kst").string(), (dir / "out.kst").string(), "--type", "0"});
  EXPECT_EQ(run.status, kDone);
  EXPECT_NE(run.err.find("Ошибка чтения файла"), std::string::npos);
  const auto out = ReadBytes(dir / "out.kst");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
}

// --version prints the release's version (the packages' one) for the man pages and the user;
// --help lists it.
TEST(CliVersion, PrintsTheReleasesVersionAndHelpNamesTheOption) {
  // Both spellings print one line to standard output and nothing to standard error.
  for (const char* option : {"--version", "-V"}) {
    const CliRun run = Cli({option});
    EXPECT_EQ(run.status, kDone);
    EXPECT_EQ(run.out, std::string("kesta-px-cli ") + KESTA_VERSION + "\n");
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(std::string(KESTA_VERSION), "2.10.9");
  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, kDone);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
}

TEST(CliErrors, StatusesAndMessagesNameTheFile) {
  TempDir dir;
  const std::string missing = (dir / "missing.kst").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  WriteBytes(dir / "big.bin", std::vector<std::uint8_t>(9000, 0xFF));
  ASSERT_EQ(Cli({"new", "--type", "0", (dir / "ok.kst").string()}).status, kDone);
  // Each case needs its status and a fragment in standard error. The ok.bin case names a file that
  // does not exist yet expects kUsage, so a missing --type for an image is reported before any
  // file is opened; big.bin has 9000 bytes and must fail as a file problem.
  const Case cases[] = {
      {{}, kUsage, "Использование"},
      {{"frobnicate"}, kUsage, "неизвестная команда"},
      {{"new", (dir / "a.kst").string()}, kUsage, "--type"},
      {{"new", "--type", "9", (dir / "a.kst").string()}, kUsage, "неверный тип"},
      {{"new", "--type", "0", (dir / "a.txt").string()}, kUsage, "a.txt"},
      {{"convert", missing, (dir / "b.kst").string()}, kFileProblem, "Ошибка открытия файла: " + missing},
      {{"convert", (dir / "big.bin").string(), (dir / "b.kst").string(), "--type", "0"}, kFileProblem, "big.bin"},
      {{"convert", (dir / "ok.kst").string(), (dir / "nofolder" / "b.kst").string()},
       kFileProblem,
       "Ошибка создания файла"},
      {{"convert", (dir / "ok.kst").string(), (dir / "b.bin").string(), "--ds1995"}, kUsage, "--ds1995"},
      {{"convert", (dir / "ok.bin").string(), (dir / "b.kst").string()}, kUsage, "--type"},
      {{"convert", (dir / "ok.kst").string(), (dir / "b.kst").string(), "--on-integrity-error", "maybe"},
       kUsage,
       "maybe"},
      {{"fill-codes", (dir / "ok.kst").string(), (dir / "b.kst").string(), "--seed", "x1"}, kUsage, "--seed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(CliReport, WritesThePrintedPageInWindows1251) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "6", (dir / "x.kst").string()}).status, kDone);
  ASSERT_EQ(Cli({"report", (dir / "x.kst").string(), "-o", (dir / "r.txt").string()}).status, kDone);
  // The expected bytes come from the library's report of a freshly made type 6 document, so the
  // file written by "report" must match them byte for byte.
  Document doc;
  doc.selection.type = IntercomType::Fim72M;
  NewDocument(doc);
  const std::string expected = ReportFileBytes(doc.form, IntercomType::Fim72M, doc.db);
  const auto bytes = ReadBytes(dir / "r.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(CliReport, TypeFiveFromTheDs1995FormPrintsTheDs1996Layout) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "5", (dir / "s.kst").string()}).status, kDone);
  // A blank 2048-byte image given with --ds1995; as an image it needs "continue" to pass the
  // integrity question.
  std::vector<std::uint8_t> ds1995(2048, 0xFF);
  WriteBytes(dir / "s.bin", ds1995);
  struct Case {
    std::string input;
    std::vector<std::string> extra;
  };
  const Case cases[] = {{"s.kst", {}}, {"s.bin", {"--on-integrity-error", "continue"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args = {"report", (dir / c.input).string(), "--type", "5", "--ds1995", "-o",
                                     (dir / "r.txt").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, kDone) << run.err;
    const auto bytes = ReadBytes(dir / "r.txt");
    const std::string text(bytes.begin(), bytes.end());
    // 9 lines of address block, 5 of fields and title, 200 apartments and 100 key rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 5 + 300);
    // Lines end in CR LF; counting only '\n' counts each line once. Row 10 of the blank image
    // shows the all-FF code and key.
    EXPECT_NE(text.find("\r\n10\tFFFF\tFF FF FF\t"), std::string::npos);
    EXPECT_NE(text.find("\r\n199\t"), std::string::npos);
  }
}

TEST(CliFillCodes, SeededFillIsRepeatableAndTypesWithoutCodesStayUnchanged) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "4", (dir / "x.kst").string()}).status, kDone);
  // Two fills with seed 42 from the same source must give equal records, and every filled code
  // must survive CodeText then ParseCodeText.
  ASSERT_EQ(Cli({"fill-codes", (dir / "x.kst").string(), (dir / "a.kst").string(), "--seed", "42"}).status, kDone);
  ASSERT_EQ(Cli({"fill-codes", (dir / "x.kst").string(), (dir / "b.kst").string(), "--seed", "42"}).status, kDone);
  const KeyDatabase a = ReadRecord(dir / "a.kst");
  EXPECT_EQ(a, ReadRecord(dir / "b.kst"));
  for (std::uint16_t code : a.CodeTable) EXPECT_TRUE(ParseCodeText(CodeText(code))) << CodeText(code);

  ASSERT_EQ(Cli({"new", "--type", "2", (dir / "t.kst").string()}).status, kDone);
  // Type 2 keeps no individual codes: the fill only says so, still ends with kDone, and copies the
  // input unchanged even without a seed.
  const CliRun run = Cli({"fill-codes", (dir / "t.kst").string(), (dir / "u.kst").string()});
  EXPECT_EQ(run.status, kDone);
  EXPECT_NE(run.err.find("нет индивидуальных кодов"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "u.kst"), ReadBytes(dir / "t.kst"));
}

TEST(CliFillCodes, SeedIsAPlainDecimalNumberOf64Bits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  // Leading zeros are allowed ("007" is 7) and the largest 64-bit value is accepted while one more
  // overflows; any sign, space, hex prefix, exponent or empty text is refused.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSeed(c.text), c.value);
  }
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "4", (dir / "x.kst").string()}).status, kDone);
  // A refused seed is a usage error and no output file is created.
  const CliRun run = Cli({"fill-codes", (dir / "x.kst").string(), (dir / "y.kst").string(), "--seed", "-1"});
  EXPECT_EQ(run.status, kUsage);
  EXPECT_NE(run.err.find("целое неотрицательное число"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "y.kst"));
}

TEST(CliInfo, SummarisesTheDatabase) {
  TempDir dir;
  ASSERT_EQ(Cli({"new", "--type", "6", (dir / "x.kst").string()}).status, kDone);
  const CliRun json = Cli({"info", (dir / "x.kst").string(), "--json"});
  ASSERT_EQ(json.status, kDone);
  // A new type 6 database has no keys or codes among 2400 key slots and 200 apartments, and both
  // passwords are 7394.
  EXPECT_EQ(json.out,
            "{\"type\": 6, \"typeName\": \"ФИМ-72M\", \"servicePassword\": \"7394\", \"systemPassword\": \"7394\", "
            "\"commonCode\": \"6583\", \"configFlags\": \"0x1F\", \"keys\": 0, \"keySlots\": 2400, \"codes\": 0, "
            "\"apartments\": 200}\n");
  const CliRun text = Cli({"info", (dir / "x.kst").string()});
  EXPECT_NE(text.out.find("Тип: ФИМ-72M"), std::string::npos);
}

TEST(CliFindKey, PrintsEveryPlaceOfTheKeyAndSixWhenItIsNowhere) {
  TempDir dir;
  Document doc;
  doc.selection.type = IntercomType::Fim72M;
  NewDocument(doc);
  // Apartment 57, key 1 and key 8 (the second half of the row), and system key 2.
  const KeyBytes key{0x56, 0x34, 0x12};
  // The two grid cells and the second special key hold the same key; special key index 1 is
  // printed as system key 2, since the printout counts from one.
  doc.db.KeyTable[static_cast<std::size_t>(*SlotOfCell(kSGrid9, {2, 58}))] = SlotOfKey(key);
  doc.db.KeyTable[static_cast<std::size_t>(*SlotOfCell(kSGrid9, {9, 58}))] = SlotOfKey(key);
  doc.db.SpecialKeys[1] = SlotOfKey(key);
  // WriteDataFile's result must be empty for the test to go on.
  ASSERT_FALSE(WriteDataFile(dir / "x.kst", doc.db));
  // No --type is given: the type comes from the data file, so the image is a type 6 image.
  ASSERT_EQ(Cli({"convert", (dir / "x.kst").string(), (dir / "x.bin").string()}).status, kDone);

  for (const std::vector<std::string>& input :
       {std::vector<std::string>{(dir / "x.kst").string()}, {(dir / "x.bin").string(), "--type", "6"}}) {
    std::vector<std::string> args{"find-key"};
    args.insert(args.end(), input.begin(), input.end());
    // The key text is placed right after the file name, before any --type. "12 34 56" is written
    // high byte first and matches the stored bytes {0x56, 0x34, 0x12}.
    args.insert(args.begin() + 2, "12 34 56");
    const CliRun found = Cli(args);
    EXPECT_EQ(found.status, kDone) << found.err;
    EXPECT_EQ(found.out, "кв. 57, ключ 1\nкв. 57, ключ 8\nсистемный ключ 2\n");
    // Only the lowest byte differs, so no slot matches; standard output stays empty and standard
    // error repeats the key in spaced form.
    args[2] = "123457";
    const CliRun nowhere = Cli(args);
    EXPECT_EQ(nowhere.status, kKeyNotFound);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_NE(nowhere.err.find("12 34 57"), std::string::npos);
  }
  // Five hex digits are too few for a key, a usage error; a missing file is a file problem.
  EXPECT_EQ(Cli({"find-key", (dir / "x.kst").string(), "12345"}).status, kUsage);
  EXPECT_EQ(Cli({"find-key", (dir / "missing.kst").string(), "123456"}).status, kFileProblem);
}

}  // namespace
}  // namespace kesta::cli

#include "document/data_files.h"

#include <gtest/gtest.h>

#include "keydb/encodings.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

KeyDatabase NewRecord(IntercomType type) {
  KeyDatabase db;
  ResetToDefaults(db, type);
  return db;
}

TEST(DataFile, SavedAfterNewReopensAsTheSameRecordAndType) {
  TempDir dir;
  KeyDatabase saved = NewRecord(IntercomType::Fim84);
  saved.KeyTable[17] = 0xFF123456;
  ASSERT_FALSE(WriteDataFile(dir / "a.kst", saved));
  EXPECT_EQ(ReadBytes(dir / "a.kst").size(), kRecordSize);

  KeyDatabase opened;
  const DataFileRead read = ReadDataFile(dir / "a.kst", opened);
  EXPECT_FALSE(read.problem);
  EXPECT_EQ(read.bytesRead, kRecordSize);
  EXPECT_EQ(opened, saved);
  EXPECT_EQ(TypeNamed(opened), IntercomType::Fim84);
}

TEST(DataFile, ShortFileReplacesOnlyTheStartAndWarns) {
  TempDir dir;
  struct Case {
    std::size_t size;
    bool warned;
  };
  for (const Case c : {Case{100, true}, Case{6865, true}, Case{6866, false}, Case{kRecordSize + 500, false}}) {
    SCOPED_TRACE(c.size);
    WriteBytes(dir / "s.kst", std::vector<std::uint8_t>(c.size, 0x11));
    KeyDatabase db = NewRecord(IntercomType::Fim72M);
    const RecordBytes before = Serialize(db);
    const DataFileRead read = ReadDataFile(dir / "s.kst", db);
    EXPECT_EQ(read.bytesRead, std::min(c.size, kRecordSize));
    EXPECT_EQ(read.problem.has_value(), c.warned);
    if (c.warned) {
      EXPECT_EQ(read.problem->kind, FileProblem::Kind::ShortRead);
      EXPECT_EQ(read.problem->Text(), "Ошибка чтения файла");
    }
    const RecordBytes after = Serialize(db);
    for (std::size_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(after[i], i < c.size ? 0x11 : before[i]) << "offset " << i;
  }
}

TEST(DataFile, UnreadableFileIsNamedAndLeavesTheRecord) {
  TempDir dir;
  KeyDatabase db = NewRecord(IntercomType::Fim72);
  const KeyDatabase before = db;
  for (const auto& path : {dir / "missing.kst", dir.path()}) {
    const DataFileRead read = ReadDataFile(path, db);
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->kind, FileProblem::Kind::OpenFailed);
    EXPECT_NE(read.problem->Message().find("Ошибка открытия файла"), std::string::npos);
    EXPECT_NE(read.problem->Message().find(path.string()), std::string::npos);
    EXPECT_EQ(db, before);
  }
}

TEST(RawImage, AcceptsUpToTheLimitAndRefusesLarger) {
  TempDir dir;
  WriteBytes(dir / "chip.bin", std::vector<std::uint8_t>(kMaxRawImage, 0x5A));
  const RawImageRead full = ReadRawImage(dir / "chip.bin");
  EXPECT_FALSE(full.problem);
  EXPECT_EQ(full.bytes, std::vector<std::uint8_t>(kMaxRawImage, 0x5A));

  WriteBytes(dir / "big.bin", std::vector<std::uint8_t>(kMaxRawImage + 2, 0x5A));
  const RawImageRead big = ReadRawImage(dir / "big.bin");
  ASSERT_TRUE(big.problem);
  EXPECT_EQ(big.problem->kind, FileProblem::Kind::TooLarge);
  EXPECT_TRUE(big.bytes.empty());
  EXPECT_NE(big.problem->Message().find("big.bin"), std::string::npos);
  // A layout's own longer image (type 6 stores 8194 bytes) reads with its own limit.
  EXPECT_FALSE(ReadRawImage(dir / "big.bin", kMaxRawImage + 2).problem);
}

TEST(AtomicWrite, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "a.kst", std::vector<std::uint8_t>(50, 1));
  const std::vector<std::uint8_t> bytes(300, 7);
  ASSERT_FALSE(WriteFileAtomically(dir / "a.kst", bytes));
  EXPECT_EQ(ReadBytes(dir / "a.kst"), bytes);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(AtomicWrite, FailureIsReportedWithTheNameAndKeepsTheOldFile) {
  TempDir dir;
  const auto problem = WriteFileAtomically(dir / "no-such-folder" / "a.kst", std::vector<std::uint8_t>(3, 1));
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->kind, FileProblem::Kind::CreateFailed);
  EXPECT_NE(problem->Message().find("Ошибка создания файла"), std::string::npos);
  EXPECT_NE(problem->Message().find("a.kst"), std::string::npos);

  // A folder standing where the file should go cannot be replaced; what was there survives.
  std::filesystem::create_directory(dir / "taken.kst");
  EXPECT_TRUE(WriteFileAtomically(dir / "taken.kst", std::vector<std::uint8_t>(3, 1)));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.kst"));
}

TEST(FileFormat, FollowsTheExtension) {
  EXPECT_EQ(FormatOfName("x.kst"), FileFormat::DataFile);
  EXPECT_EQ(FormatOfName("dir/X.KST"), FileFormat::DataFile);
  EXPECT_EQ(FormatOfName("x.bin"), FileFormat::RawImage);
  EXPECT_EQ(FormatOfName("x.Bin"), FileFormat::RawImage);
  EXPECT_FALSE(FormatOfName("x.txt"));
  EXPECT_FALSE(FormatOfName("kst"));
}

}  // namespace
}  // namespace kesta

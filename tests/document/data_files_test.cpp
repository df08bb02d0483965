/*
 * Tests the file layer: data files holding one record of kRecordSize bytes, raw chip images under
 * a size limit, atomic writes, file identity, private folders and choosing a format by extension.
 * Failures come back as an optional FileProblem with a kind and a message naming the file, and a
 * record passed in changes only as far as bytes were read. The POSIX-only group checks file modes
 * under a umask, symbolic links that must not be written through, and a folder made for its owner
 * alone.
 */
#include "document/data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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
  // An empty result means success, so ASSERT_FALSE stops the test on any write problem; the file
  // holds exactly one record.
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
  // Files of 100 and 6865 bytes warn, 6866 bytes does not, and a file longer than the record is
  // read only up to kRecordSize without warning.
  for (const Case c : {Case{100, true}, Case{6865, true}, Case{6866, false}, Case{kRecordSize + 500, false}}) {
    SCOPED_TRACE(c.size);
    WriteBytes(dir / "s.kst", std::vector<std::uint8_t>(c.size, 0x11));
    KeyDatabase db = NewRecord(IntercomType::Fim72M);
    // Serialized before the read so every byte afterwards can be compared with the default it
    // replaced.
    const RecordBytes before = Serialize(db);
    const DataFileRead read = ReadDataFile(dir / "s.kst", db);
    EXPECT_EQ(read.bytesRead, std::min(c.size, kRecordSize));
    EXPECT_EQ(read.problem.has_value(), c.warned);
    if (c.warned) {
      EXPECT_EQ(read.problem->kind, FileProblem::Kind::ShortRead);
      EXPECT_EQ(read.problem->Text(), "Ошибка чтения файла");
    }
    const RecordBytes after = Serialize(db);
    // Offsets below the file size take the file's 0x11 and the rest keep the defaults: with 100
    // bytes, offsets 0 to 99 are 0x11 and offset 100 onward is unchanged.
    for (std::size_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(after[i], i < c.size ? 0x11 : before[i]) << "offset " << i;
  }
}

TEST(DataFile, UnreadableFileIsNamedAndLeavesTheRecord) {
  TempDir dir;
  KeyDatabase db = NewRecord(IntercomType::Fim72);
  const KeyDatabase before = db;
  // A missing file and a directory both fail to open; the message names the path and the record is
  // left exactly as it was.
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
  // An image of exactly kMaxRawImage bytes is accepted whole.
  WriteBytes(dir / "chip.bin", std::vector<std::uint8_t>(kMaxRawImage, 0x5A));
  const RawImageRead full = ReadRawImage(dir / "chip.bin");
  EXPECT_FALSE(full.problem);
  EXPECT_EQ(full.bytes, std::vector<std::uint8_t>(kMaxRawImage, 0x5A));

  // Two bytes over the default limit is refused with no bytes returned; passing the larger limit
  // as the second argument lets the same file read.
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
  // A 50-byte file is replaced by 300 bytes, and afterwards the folder holds a single entry, so no
  // temporary file is left beside it.
  ASSERT_FALSE(WriteFileAtomically(dir / "a.kst", bytes));
  EXPECT_EQ(ReadBytes(dir / "a.kst"), bytes);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(AtomicWrite, FailureIsReportedWithTheNameAndKeepsTheOldFile) {
  TempDir dir;
  // The parent folder does not exist, so the file cannot be created; the problem is CreateFailed
  // and the message names the file.
  const auto problem = WriteFileAtomically(dir / "no-such-folder" / "a.kst", std::vector<std::uint8_t>(3, 1));
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->kind, FileProblem::Kind::CreateFailed);
  EXPECT_NE(problem->Message().find("Ошибка создания файла"), std::string::npos);
  EXPECT_NE(problem->Message().find("a.kst"), std::string::npos);

  // A folder standing where the file should go cannot be replaced; what was there survives.
  std::filesystem::create_directory(dir / "taken.kst");
  // A non-empty result reports the failure, and the directory in the way is still a directory
  // afterwards.
  EXPECT_TRUE(WriteFileAtomically(dir / "taken.kst", std::vector<std::uint8_t>(3, 1)));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.kst"));
}

#ifndef _WIN32
std::filesystem::perms Mode(const std::filesystem::path& path) {
  // Keeps the 07777 permission bits, which the cases compare against.
  return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A replaced file keeps its mode; a new one gets the user's umask, or 0600 when it must stay
// private whatever was there before.
TEST(AtomicWrite, ModesOfReplacedAndNewFiles) {
  TempDir dir;
  using std::filesystem::perms;
  // With umask 027 a new UserDefault file ends up owner read/write plus group read, as a 0666
  // creation mode less 027 gives 0640; the old mask is put back after the loop.
  const mode_t previousMask = ::umask(027);
  struct Case {
    const char* name;
    std::optional<perms> before;  // nothing: the file is new
    NewFileAccess access;
    perms after;
  };
  const perms rw = perms::owner_read | perms::owner_write;
  const Case cases[] = {
      {"private.kst", rw, NewFileAccess::UserDefault, rw},
      {"group.kst", rw | perms::group_read, NewFileAccess::UserDefault, rw | perms::group_read},
      {"open.kst", rw | perms::group_read | perms::others_read | perms::others_write, NewFileAccess::UserDefault,
       rw | perms::group_read | perms::others_read | perms::others_write},
      {"new.kst", std::nullopt, NewFileAccess::UserDefault, rw | perms::group_read},
      {"~dev24c16.tmp", rw | perms::group_read | perms::others_read, NewFileAccess::OwnerOnly, rw},
      {"~dev1996.tmp", std::nullopt, NewFileAccess::OwnerOnly, rw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An existing file gets its starting mode first, so the write must carry that mode over to the
    // replacement.
    if (c.before) {
      WriteBytes(dir / c.name, {1, 2, 3});
      std::filesystem::permissions(dir / c.name, *c.before);
    }
    ASSERT_FALSE(WriteFileAtomically(dir / c.name, std::vector<std::uint8_t>(20, 9), c.access));
    EXPECT_EQ(Mode(dir / c.name), c.after);
    EXPECT_EQ(ReadBytes(dir / c.name), std::vector<std::uint8_t>(20, 9));
  }
  ::umask(previousMask);
  // One entry per case: no temporary file remains from any of the writes.
  EXPECT_EQ(Names(dir.path()).size(), std::size(cases));
}

// A link planted where a temporary file could be made, or under the file's own name, is never
// written through: the link itself is replaced.
TEST(AtomicWrite, LinksAreNotFollowedIntoOtherFiles) {
  TempDir dir;
  WriteBytes(dir / "victim", {1, 2, 3});
  // The old naming scheme's whole name space planted for "a.kst" would be a million links; a few
  // stand for them, and the temporary file must not reuse any existing name.
  for (int i = 0; i < 20; ++i)
    std::filesystem::create_symlink(dir / "victim", dir / ("a.kst.tmp-" + std::to_string(i)));
  // Twenty temporary-looking names are already links to victim; the write must choose a name not
  // in use, and victim keeps its three bytes.
  ASSERT_FALSE(WriteFileAtomically(dir / "a.kst", std::vector<std::uint8_t>(5, 4)));
  EXPECT_EQ(ReadBytes(dir / "victim"), std::vector<std::uint8_t>({1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "a.kst"), std::vector<std::uint8_t>(5, 4));

  std::filesystem::create_symlink(dir / "victim", dir / "report.txt");
  // Writing under a link's own name replaces the link with a regular file instead of writing into
  // its target.
  ASSERT_FALSE(WriteFileAtomically(dir / "report.txt", std::vector<std::uint8_t>(6, 8)));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "report.txt"));
  EXPECT_EQ(ReadBytes(dir / "report.txt"), std::vector<std::uint8_t>(6, 8));
  EXPECT_EQ(ReadBytes(dir / "victim"), std::vector<std::uint8_t>({1, 2, 3}));
  // victim, the twenty links, a.kst and report.txt, and nothing else.
  EXPECT_EQ(Names(dir.path()).size(), 1u + 20u + 2u);
}

TEST(AtomicWrite, SameFileSeesThroughSpellingsAndLinks) {
  TempDir dir;
  WriteBytes(dir / "a.kst", {1});
  WriteBytes(dir / "b.kst", {1});
  std::filesystem::create_symlink(dir / "a.kst", dir / "l.kst");
  std::filesystem::create_directory(dir / "sub");
  // SameFile compares the files the paths lead to, so a path through sub/.. and a link both match
  // a.kst, while a missing file matches nothing.
  EXPECT_TRUE(SameFile(dir / "a.kst", dir / "sub" / ".." / "a.kst"));
  EXPECT_TRUE(SameFile(dir / "l.kst", dir / "a.kst"));
  EXPECT_FALSE(SameFile(dir / "a.kst", dir / "b.kst"));
  EXPECT_FALSE(SameFile(dir / "a.kst", dir / "missing.kst"));
}

TEST(PrivateFolder, IsMadeForTheOwnerOnlyAndProbedForWriting) {
  TempDir dir;
  std::string reason;
  // On failure no path is returned and reason holds the explanation.
  const auto folder = MakePrivateFolder(dir.path(), "kesta-px-", reason);
  ASSERT_TRUE(folder) << reason;
  // Exactly owner read, write and execute, with nothing for group or others.
  EXPECT_EQ(Mode(*folder), std::filesystem::perms::owner_all);
  EXPECT_EQ(folder->filename().string().rfind("kesta-px-", 0), 0u);
  // Writing 8192 bytes succeeds (empty result), and the probe leaves nothing behind in the folder.
  EXPECT_FALSE(ProbeFolderWritable(*folder, 8192));
  EXPECT_TRUE(Names(*folder).empty());
  EXPECT_FALSE(MakePrivateFolder(dir / "missing", "kesta-px-", reason));
  EXPECT_FALSE(reason.empty());
  // Root ignores permission bits, so the read-only check runs only for other users; the write bit
  // is restored afterwards so the folder can be deleted.
  if (::geteuid() != 0) {  // root writes anywhere
    std::filesystem::permissions(*folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(ProbeFolderWritable(*folder, 10));
    std::filesystem::permissions(*folder, std::filesystem::perms::owner_all);
  }
}
#endif  // modes, links and owners are the POSIX file system's

TEST(FileFormat, FollowsTheExtension) {
  // The extension is compared without regard to case and the directory part is ignored; an unknown
  // extension, or a bare name with no dot, gives no format.
  EXPECT_EQ(FormatOfName("x.kst"), FileFormat::DataFile);
  EXPECT_EQ(FormatOfName("dir/X.KST"), FileFormat::DataFile);
  EXPECT_EQ(FormatOfName("x.bin"), FileFormat::RawImage);
  EXPECT_EQ(FormatOfName("x.Bin"), FileFormat::RawImage);
  EXPECT_FALSE(FormatOfName("x.txt"));
  EXPECT_FALSE(FormatOfName("kst"));
}

}  // namespace
}  // namespace kesta

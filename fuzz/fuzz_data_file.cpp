// The data-file reader: any file content opened as "*.kst", as Open and the tool's commands do it
// (the type found by its name or chosen, the page shown, printed and stored), and the record
// written back reads as the same data.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "document/data_files.h"
#include "fuzz_document.h"
#include "fuzz_input.h"

using namespace kesta;

namespace {

// The input lives in a memory file, so that the reader opens and reads a real file by its name.
const std::string& MemoryFilePath() {
  static const std::string path = [] {
    const int fd = memfd_create("kesta-fuzz-data-file", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void Fill(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(fd, 0) != 0) std::abort();
  if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const std::uint8_t options = in.Byte();
  const auto content = in.Rest();
  const std::string& path = MemoryFilePath();
  Fill(path, content);

  Document doc;
  if ((options & 1) != 0) {
    doc.selection.type = kAllIntercomTypes[(options >> 1) % kAllIntercomTypes.size()];
    NewDocument(doc);
  }
  const DataFileRead read = ReadDataFile(path, doc.db);
  if (read.bytesRead != std::min(content.size(), kRecordSize)) std::abort();
  if (read.problem && read.problem->kind != FileProblem::Kind::ShortRead) std::abort();
  if (const auto named = TypeNamed(doc.db)) {
    doc.selection.type = *named;
  } else {
    doc.selection.type = kAllIntercomTypes[(options >> 4) % kAllIntercomTypes.size()];
  }
  doc.selection.s20OnDs1995 = doc.selection.type == IntercomType::S20 && (options & 0x80) != 0;
  SetTypeName(doc.db, SelectorText(doc.selection.type));
  fuzz::ShowPrintStore(doc, (options & 0x40) != 0);

  const RecordBytes record = Serialize(doc.db);
  if (!(Deserialize(record) == doc.db)) std::abort();
  return 0;
}

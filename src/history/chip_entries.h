#pragma once
// The entries a chip command or a file command leaves in the history, built from what the
// command did: its result, the block runs it made and the data it worked on. The window core and
// the tool both record through these, so an operation is recorded the same way from either.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chips/chip_engine.h"
#include "chips/transfer_log.h"
#include "document/document.h"
#include "document/ui.h"
#include "history/history_store.h"

namespace kesta::history {

// A chip read into `doc` (the record is kept when the layout accepted the image).
std::optional<Entry> ChipReadEntry(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                   const Document& doc, const std::string& message);

// A write of `doc`'s data: the image as sent (the image the layout makes when nothing was sent),
// how it ended (done, verified, failed or cancelled at a block).
std::optional<Entry> ChipWriteEntry(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                    const Document& doc, bool verify, const std::string& message);

// What a chip held just before a write: its image, and its record when the write's layout
// accepts it without an integrity question.
Entry ChipBackupEntry(ChipKind chip, const std::string& port, IntercomType type, std::span<const std::uint8_t> image);

// The two phases of a copy: the source read and, once reached, the target written.
std::vector<Entry> ChipCopyEntries(ChipKind chip, const std::string& port, ChipResult result, const TransferLog& log,
                                   const std::string& message);

// A data file or raw image opened or saved: the record, and the image for a raw image.
Entry FileEntry(Operation operation, const std::filesystem::path& path, const Document& doc,
                std::span<const std::uint8_t> image, Outcome outcome = Outcome::Done);

// The absolute, normal form of a file's path, as entries keep it.
std::string FileEntryPath(const std::filesystem::path& path);

// A Ui that passes everything on and remembers the last error message shown, for the entry of
// a failed command.
class ErrorTap final : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;
  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    if (icon == Icon::Error || buttons == Buttons::Ok) lastMessage = std::string(text);
    return inner_.ShowMessage(text, caption, buttons, icon);
  }
  Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                Buttons buttons, Icon icon) override {
    if (icon == Icon::Error || buttons == Buttons::Ok) lastMessage = std::string(text);
    return inner_.ShowMessageWithDetails(text, details, caption, buttons, icon);
  }

  std::string lastMessage;
};

// "блок 5" for a 0-based block, as people count.
std::string BlockText(int block);

}  // namespace kesta::history

#pragma once
// The chip layouts of the seven intercom types: load (image to key database), store (key
// database to image) and show (key database to the page model).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/page_model.h"

namespace kesta {

using Image = std::vector<std::uint8_t>;

enum class LoadResult { Accepted, Rejected };

inline constexpr std::string_view kIntegrityQuestionText = "Нарушение целостности данных. Продолжить?";
inline constexpr std::string_view kIntegrityQuestionCaption = "Сообщение";

// Asked when an image header's CRC does not match; true is the OK answer (go on with the data).
// A rejected load leaves the key database exactly as it was.
using IntegrityQuestion = std::function<bool()>;

// What a show routine did besides filling the page: a switch whose state changed ran its click
// handler, which marks the data modified.
struct ShowOutcome {
  bool switchClicked = false;
};

LoadResult LoadType01Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType01Image(KeyDatabase& db);
ShowOutcome ShowType01Page(KeyDatabase& db, IntercomType type, FormModel& form);

LoadResult LoadType2Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType2Image(KeyDatabase& db);
ShowOutcome ShowType2Page(KeyDatabase& db, IntercomType type, FormModel& form);

LoadResult LoadType3Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType3Image(KeyDatabase& db);
ShowOutcome ShowType3Page(KeyDatabase& db, IntercomType type, FormModel& form);

LoadResult LoadType4Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType4Image(KeyDatabase& db);
ShowOutcome ShowType4Page(KeyDatabase& db, IntercomType type, FormModel& form);

LoadResult LoadType5Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
LoadResult LoadType5Ds1995Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType5Image(KeyDatabase& db);
ShowOutcome ShowType5Page(KeyDatabase& db, IntercomType type, FormModel& form);
ShowOutcome ShowType5Ds1995Page(KeyDatabase& db, IntercomType type, FormModel& form);

LoadResult LoadType6Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);
Image StoreType6Image(KeyDatabase& db);
ShowOutcome ShowType6Page(KeyDatabase& db, IntercomType type, FormModel& form);

}  // namespace kesta

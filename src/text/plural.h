#pragma once
// Russian counts: a noun after a number takes one of three forms (1 запись, 2 записи, 5 записей;
// 11-14 always the third), and so does a participle that agrees with it.

#include <cstdint>
#include <string>
#include <string_view>

namespace kesta {

// The three forms of a word after a number: after 1 (21, 101...), after 2-4 (22...), after the rest.
struct PluralForms {
  std::string_view one, few, many;
};

// The form `count` takes; negative counts as their magnitude.
std::string_view PluralWord(std::int64_t count, const PluralForms& forms);
// The number and its word: "2 записи".
std::string CountText(std::int64_t count, const PluralForms& forms);

// The words the program counts.
inline constexpr PluralForms kRecordsWord{"запись", "записи", "записей"};
inline constexpr PluralForms kKeysWord{"ключ", "ключа", "ключей"};
inline constexpr PluralForms kBlocksWord{"блок", "блока", "блоков"};
inline constexpr PluralForms kBytesWord{"байт", "байта", "байт"};
inline constexpr PluralForms kPlacesWord{"место", "места", "мест"};
inline constexpr PluralForms kFilesWord{"файл", "файла", "файлов"};
inline constexpr PluralForms kObjectsWord{"объект", "объекта", "объектов"};
inline constexpr PluralForms kCodesWord{"код", "кода", "кодов"};
// After "из": "1 из 1 блока", "3 из 10 блоков" (the genitive, singular only after 1).
inline constexpr PluralForms kOfBlocksWord{"блока", "блоков", "блоков"};
inline constexpr PluralForms kOfBytesWord{"байта", "байт", "байт"};
// After "нет": "нет 1 записи", "нет 5 записей".
inline constexpr PluralForms kOfRecordsWord{"записи", "записей", "записей"};

}  // namespace kesta

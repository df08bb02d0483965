/*
 * Checks that SystemErrorText gives the same Russian wording for an errno value and for the
 * matching std::error_code, and that 0 gives an empty string.
 */
#include "text/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kesta {
namespace {

TEST(SystemErrorText, TheFailuresAUserMeetsAreInRussian) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "нет такого файла или папки"}, {EACCES, "нет доступа"},        {EBUSY, "устройство занято"},
      {ENOSPC, "на диске нет места"},        {EISDIR, "это папка, а не файл"}, {EROFS, "диск только для чтения"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(SystemErrorText(error), text) << error;
    EXPECT_EQ(SystemErrorText(std::make_error_code(static_cast<std::errc>(error))), text) << error;
  }
  EXPECT_EQ(SystemErrorText(0), "");
}

TEST(SystemErrorText, AFilesystemFailureSaysItInRussian) {
  std::error_code error;
  // The non-throwing file_size reports failure by returning the largest uintmax_t and setting
  // error, here to the missing-file code.
  EXPECT_EQ(std::filesystem::file_size("/no/such/folder/file.kst", error), static_cast<std::uintmax_t>(-1));
  ASSERT_TRUE(error);
  EXPECT_EQ(SystemErrorText(error), "нет такого файла или папки");
}

}  // namespace
}  // namespace kesta

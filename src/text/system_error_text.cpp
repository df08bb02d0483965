/*
 * Turns errno values into the program's Russian phrases, falling back to strerror for any number
 * without one. The error_code overload sends codes that hold errno numbers through that table and
 * leaves every other category to its own message().
 */
#include "text/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace kesta {

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "нет такого файла или папки";
    case ENOTDIR:
      return "часть пути не является папкой";
    case EISDIR:
      return "это папка, а не файл";
    case EACCES:
    case EPERM:
      return "нет доступа";
    case EEXIST:
      return "файл уже существует";
    case ENOSPC:
      return "на диске нет места";
    case EROFS:
      return "диск только для чтения";
    case EBUSY:
      return "устройство занято";
    case ENXIO:
    case ENODEV:
      return "нет такого устройства";
    case EIO:
      return "ошибка ввода-вывода";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case EINVAL:
      return "недопустимый параметр";
    case ENOTTY:
      return "устройство не является терминалом";
    case ETIMEDOUT:
      return "время ожидания истекло";
    case EAGAIN:
      return "ресурс временно недоступен";
    case ELOOP:
      return "слишком много символических ссылок";
#ifdef EDQUOT
    case EDQUOT:
      return "превышена квота на диске";
#endif
    case EFBIG:
      return "файл слишком велик";
    // Zero means no error and yields an empty string rather than a phrase.
    case 0:
      return {};
    default:
      return std::strerror(error);
  }
}

std::string SystemErrorText(const std::error_code& error) {
#if defined(_WIN32)
  // On Windows the system category holds the system's own error numbers rather than errno values,
  // so only the generic category goes to the table.
  const bool cNumbers = error.category() == std::generic_category();
#else
  const bool cNumbers = error.category() == std::generic_category() || error.category() == std::system_category();
#endif
  return cNumbers ? SystemErrorText(error.value()) : error.message();
}

}  // namespace kesta

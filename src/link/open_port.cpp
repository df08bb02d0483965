/*
 * Turns each result of opening the adapter's port into the text, caption and icon flag the program
 * shows, and opens a named port through the given SerialPort. OpenPort hands back the port's own
 * result, which the caller can pass to OpenPortFailureMessage; an Ok result gets an empty message.
 */
#include "link/open_port.h"

namespace kesta {

PortMessage OpenPortFailureMessage(const std::string& name, const PortResult& result) {
  switch (result.status) {
    case PortStatus::Ok:
      return {};
    case PortStatus::NotFound:
    case PortStatus::Busy:
    case PortStatus::NotASerialPort:
    case PortStatus::IoError:
    case PortStatus::Stalled:
    case PortStatus::Cancelled:
      // Six different causes share one message that tells the user to pick another port.
      return {"Этот порт занят или отсутствует (порт " + name + "). Выберите другой.", "Информация"};
    case PortStatus::AccessDenied:
      return {
          "Нет доступа к порту " + name +
              ". Добавьте пользователя в группу dialout (sudo usermod -aG dialout $USER) и войдите в систему заново.",
          "Информация"};
    case PortStatus::ParityUnsupported:
      return {"Порт " + name +
                  " не умеет передавать девятый бит (чётность mark/space), без которого адаптер не понимает команды. "
                  "Подключите адаптер к другому порту или через другой переходник USB-COM.",
              "Информация"};
    case PortStatus::ReadSettingsFailed:
      return {"Ошибка2 открытия порта.", "KESTA_PX"};
    case PortStatus::ApplySettingsFailed:
      return {"Ошибка3 инициализации порта.", "KESTA_PX"};
    case PortStatus::TimeoutsFailed:
      return {"Ошибка4 инициализации порта.", "KESTA_PX"};
    case PortStatus::EventMaskFailed:
      return {"Ошибка инициализации порта 5", "Ошибка", true};
  }
  // Reached only for a status value outside the cases above; it gets the same empty message as Ok.
  return {};
}

PortResult OpenPort(SerialPort& port, const std::string& name) {
  // The port is not touched, and NotFound makes the failure show the missing-port message.
  if (name.empty()) return {PortStatus::NotFound, "no port chosen"};
  return port.Open(name);
}

}  // namespace kesta

#include "history/server_interrupt.h"

namespace kesta::history {

CancelToken& ServerInterrupt() {
  static CancelToken token;
  return token;
}

}  // namespace kesta::history

#include "platform/panic/panic.h"
#include "src/main/app_main.h"

// A panic that unwinds out of start-up or the event loop ends the process with
// status 101; the panic hook has already reported it.
int main() {
  if (platform::catch_panic([] { corvane::app_main(); })) {
    return 101;
  }
  return 0;
}

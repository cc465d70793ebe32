// Quiets the leak check around calls into the system's display and sound libraries.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define COREFALL_LSAN 1
#endif

namespace app {

// System libraries behind a real display (D-Bus, X11, Mesa) keep allocations for the life of the
// process and unload before the leak check can name them; what they allocate during set-up and
// tear-down is not ours to report.
struct SystemAllocations {
#ifdef COREFALL_LSAN
  SystemAllocations() { __lsan_disable(); }
  ~SystemAllocations() { __lsan_enable(); }
#else
  SystemAllocations() {}
  ~SystemAllocations() {}
#endif
  SystemAllocations(const SystemAllocations&) = delete;
  SystemAllocations& operator=(const SystemAllocations&) = delete;
};

}  // namespace app

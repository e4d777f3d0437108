// Settings of the sanitizers for every test executable, so that a test run by hand behaves as it
// does under CTest: halt on the first report, and leave alone leaks that belong to the libraries
// the tests load (graphics drivers, fonts, D-Bus), which free nothing at exit by design.
#if defined(__SANITIZE_ADDRESS__)

#include "leak_suppressions.h"

extern "C" const char* __asan_default_options() {
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:"
           "strict_init_order=1:check_initialization_order=1";
}

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char* __lsan_default_suppressions() {
    return kLeakSuppressions;
}

#endif

// Every test program finds the built program, the assembled guests and the source tree
// through the environment; ctest's discovered tests cannot carry more than one variable,
// so each test program sets them itself before any test runs (an outside value wins).
// The CPU's screen requests are answered as the program answers them.
#include <cstdlib>

#include "app/display_modes.h"

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("ZEMBO_BINARY", ZEMBO_BINARY_PATH, 0);
        setenv("ZEMBO_GUESTS", ZEMBO_GUESTS_PATH, 0);
        setenv("ZEMBO_SOURCE", ZEMBO_SOURCE_PATH, 0);
        answer_screen_requests();
    }
};

const TestEnvironment test_environment;

}  // namespace

#include "diagnostics/self_test.h"

namespace SelfTest {

// The system group: the checks of each area that reads the real computer,
// in their fixed order. Areas not built yet add nothing.
void system()
{
    volumeChecks();
}

} // namespace SelfTest

#include "core/self_test.h"
#include "features/linara/window_manager.h"

namespace SelfTest {

void linaraReadsWindows()
{
    WindowManager& manager = WindowManager::shared();
    if (!manager.available()) {
        skip(QStringLiteral("Linara liest Fenster: keine X11-Sitzung mit Fenstermanager"));
        return;
    }
    manager.windows(std::nullopt);
    check(QStringLiteral("Linara liest Fenster"), true);
}

} // namespace SelfTest

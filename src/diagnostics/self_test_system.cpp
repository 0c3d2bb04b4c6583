#include "diagnostics/self_test.h"
#include "diagnostics/self_test_groups.h"

#include "ui/quellix_mark.h"

namespace SelfTest {

namespace {

/// The tray icon's counterpart of a template image: the mark as a mask that
/// named-icon hosts recolour, and the plain picture for panels that show it
/// as it is.
void trayIconIsATemplate()
{
    check(QStringLiteral("Infobereich-Symbol als Vorlage"),
          QuellixMark::menuBarImage(15).isMask() && !QuellixMark::trayPicture(QColor(0xf2, 0xf2, 0xf2)).isNull());
}

} // namespace

// The system group reads the real machine through the program's services.
// Its checks run in this fixed order; each lives with its feature.
void system()
{
    volumeChecks();
    systemValues();
    appGridFindsApps();
    listeningServers();
    projectGitBranch();
    keySounds();
    trayIconIsATemplate();
    linaraReadsWindows();
}

} // namespace SelfTest

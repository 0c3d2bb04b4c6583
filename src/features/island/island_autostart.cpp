// TEMPORARY START OF THE ISLAND — for the lead to move into the coordinator.
//
// Until the coordinator starts and stops the island with the island module,
// the island comes up here once the application's event loop runs, in every
// windowed mode except the self test. Delete this file when the coordinator
// calls IslandController::shared().start() and stop().

#include "features/island/island_controller.h"

#include <QApplication>
#include <QTimer>

namespace {

void startIslandWhenRunning()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--selftest")) || args.contains(QStringLiteral("--hook")))
        return;
    QTimer::singleShot(0, qApp, [] { IslandController::shared().start(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { IslandController::shared().stop(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startIslandWhenRunning)

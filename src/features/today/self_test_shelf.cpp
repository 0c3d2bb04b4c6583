#include "features/today/self_test_shelf.h"

#include "core/paths.h"
#include "core/self_test.h"
#include "features/today/shelf.h"

#include <QDir>
#include <QFile>
#include <QObject>

namespace SelfTest {

// Offers a file of the data folder to the phone link; nothing is sent.
void airdrop()
{
    const QString path = QDir(Paths::dataDirectory()).filePath(QStringLiteral("airdrop-test.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("x");
    file.close();
    QObject context;
    std::optional<bool> reachable;
    Shelf::airDropReachable(&context, [&](bool ok) { reachable = ok; });
    waitUntil([&] { return reachable.has_value(); }, 200, 50);
    if (!reachable.value_or(false)) {
        skip(QStringLiteral("KDE Connect: kein gekoppeltes Gerät erreichbar"));
        return;
    }
    check(QStringLiteral("KDE Connect: Gerät erreichbar und kann die Datei annehmen"),
          Shelf::shareable({QUrl::fromLocalFile(path)}));
}

} // namespace SelfTest

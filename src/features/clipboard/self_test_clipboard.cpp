#include "core/self_test.h"

#include "core/json_file.h"
#include "core/paths.h"
#include "features/clipboard/clipboard_history.h"
#include "features/clipboard/rules/pinned_clips.h"

#include <QFile>

namespace SelfTest {

void clipboard()
{
    const QString file = Paths::dataFile(QString::fromLatin1(PinnedClips::fileName));
    const QString iban = QStringLiteral("Meine IBAN CH93 0076 2011 6238 5295 7");
    {
        // Two private histories, never the program's own; neither reads the
        // system clipboard before it is gone.
        ClipboardHistory first;
        first.ingest(iban);
        first.ingest(QStringLiteral("Kurzer Text"));
        for (const ClipItem& item : first.list().visible(QString())) {
            if (item.text.startsWith(QLatin1String("Meine IBAN"))) {
                first.togglePin(item);
                break;
            }
        }
        const QList<ClipItem> shown = first.list().visible(QString());
        const auto saved = JSONFile<QList<ClipItem>>(file).load();
        check(QStringLiteral("Zwischenablage: Angeheftetes steht oben und wird gespeichert"),
              !shown.isEmpty() && shown.first().pinned && saved && saved->size() == 1);
    }
    {
        ClipboardHistory second;
        second.start();
        const QList<ClipItem>& items = second.list().items;
        check(QStringLiteral("Zwischenablage: Angeheftetes kommt nach Neustart zurück, Rest nicht"),
              items.size() == 1 && items.first().text.startsWith(QLatin1String("Meine IBAN")));
        second.stop();
    }
    QFile::remove(file);
}

} // namespace SelfTest

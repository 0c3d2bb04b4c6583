// The default application a mimeapps.list or mimeinfo.cache text names.

#include "core/xdg_mime_defaults.h"

#include <QTest>

class TstXdgMimeDefaults final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstIn_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("expected"); // empty: none

        const QByteArray defaults = "Default Applications";
        QTest::newRow("plain") << QByteArray("[Default Applications]\ninode/directory=files.desktop\n") << defaults
                               << QStringLiteral("files.desktop");
        QTest::newRow("spaces, several ids") << QByteArray("[Default Applications]\n  inode/directory = a.desktop;b.desktop;\n")
                                             << defaults << QStringLiteral("a.desktop");
        QTest::newRow("empty ids first") << QByteArray("[Default Applications]\ninode/directory=;; a.desktop\n") << defaults
                                         << QStringLiteral("a.desktop");
        QTest::newRow("other section only")
            << QByteArray("[Added Associations]\ninode/directory=x.desktop\n[Default Applications]\ntext/plain=e.desktop\n")
            << defaults << QString();
        QTest::newRow("section named longer") << QByteArray("[Default Applications Extra]\ninode/directory=z.desktop\n")
                                              << defaults << QString();
        QTest::newRow("longer type") << QByteArray("[Default Applications]\ninode/directory-x=z.desktop\n") << defaults
                                     << QString();
        QTest::newRow("no value") << QByteArray("[Default Applications]\ninode/directory=\n") << defaults << QString();
        QTest::newRow("cache, CRLF, no last newline") << QByteArray("[MIME Cache]\r\ntext/plain=e.desktop;\r\ninode/directory=c.desktop;\r")
                                                      << QByteArray("MIME Cache") << QStringLiteral("c.desktop");
        QTest::newRow("UTF-8 id") << QByteArray("[Default Applications]\ninode/directory=Dateien-\xc3\xa4.desktop") << defaults
                                  << QStringLiteral("Dateien-ä.desktop");
    }

    void firstIn()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, section);
        QFETCH(QString, expected);
        const std::optional<QString> id = XdgMimeDefaults::firstIn(text, section, "inode/directory");
        QCOMPARE(id.value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(TstXdgMimeDefaults)
#include "tst_xdg_mime_defaults.moc"

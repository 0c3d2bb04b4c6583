#include "features/clipboard/rules/clip_list.h"
#include "kit/clipboard_formats.h"
#include "features/clipboard/rules/pinned_clips.h"
#include "kit/json_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

QDateTime at(int seconds) { return t0.addSecs(seconds); }

QStringList texts(const QList<ClipItem>& items)
{
    QStringList out;
    for (const ClipItem& item : items)
        out << item.text;
    return out;
}

} // namespace

class TstClipRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addingText()
    {
        ClipList list;
        QVERIFY(!list.add(QStringLiteral(" \t\n\r\u2028 "), t0));
        QVERIFY(list.items.isEmpty());

        const auto first = list.add(QStringLiteral("  Hallo Welt \n"), at(1));
        QVERIFY(first);
        QCOMPARE(first->text, QStringLiteral("Hallo Welt"));
        list.add(QStringLiteral("anderes"), at(2));
        list.togglePin(first->id);
        // The same text again: one entry, at the front, new id and date, pin kept.
        const auto again = list.add(QStringLiteral("Hallo Welt"), at(3));
        QCOMPARE(texts(list.items), (QStringList{"Hallo Welt", "anderes"}));
        QVERIFY(again->id != first->id);
        QCOMPARE(again->date, at(3));
        QVERIFY(again->pinned);
        // Canonically equal texts are one entry; a different case is not.
        list.add(QStringLiteral("Cafe\u0301"), at(4));
        list.add(QStringLiteral("Caf\u00e9"), at(5));
        list.add(QStringLiteral("CAF\u00c9"), at(6));
        QCOMPARE(list.items.size(), 4);
    }

    void longTextIsCutAndStillMerges()
    {
        ClipList list;
        const QString longText = QString(24999, QLatin1Char('a')) + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const auto item = list.add(longText, t0);
        QCOMPARE(item->text.size(), 20000);
        list.add(QStringLiteral("x"), at(1));
        list.add(longText, at(2));
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items.first().text.size(), 20000);
        // The cut never splits a character the user sees as one.
        ClipList emoji;
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QString text;
        for (int i = 0; i < 20001; ++i)
            text += family;
        QCOMPARE(emoji.add(text, t0)->text.size(), 20000 * family.size());
    }

    void addingFilesKeepsTheExactPaths()
    {
        ClipList list;
        QVERIFY(!list.addFiles({QString(), QStringLiteral("  "), QStringLiteral("\n")}, t0));
        // Names may end in blanks or hold line feeds: kept exactly, blank
        // entries dropped.
        const QStringList given{QStringLiteral("/a"), QStringLiteral("  "), QStringLiteral("/b "), QStringLiteral("/c\nd")};
        const auto item = list.addFiles(given, t0);
        QCOMPARE(item->paths, (QStringList{"/a", "/b ", "/c\nd"}));
        QCOMPARE(item->text, QStringLiteral("/a\n/b \n/c\nd"));
        list.togglePin(item->id);
        list.add(QStringLiteral("dazwischen"), at(1));
        // The same list again moves to the front, unpinned.
        const auto again = list.addFiles(given, at(2));
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items.first().id, again->id);
        QVERIFY(!again->pinned);
        // A list that differs only in a trailing blank is another entry.
        list.addFiles({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c\nd")}, at(3));
        QCOMPARE(list.items.size(), 3);
    }

    void pruningKeepsPinned()
    {
        ClipList list;
        QList<QUuid> pins;
        for (int i = 0; i < 53; ++i) {
            const auto item = list.add(QStringLiteral("Eintrag %1").arg(i), at(i));
            if (i == 0 || i == 20 || i == 52) {
                pins << item->id;
                list.togglePin(item->id);
            }
        }
        // 53 entries: 3 pinned, 50 unpinned. One more drops the oldest unpinned.
        list.add(QStringLiteral("neu"), at(100));
        QCOMPARE(list.items.size(), 53);
        for (const QUuid& id : pins)
            QVERIFY(list.find(id));
        QVERIFY(!texts(list.items).contains(QStringLiteral("Eintrag 1")));
        QVERIFY(texts(list.items).contains(QStringLiteral("Eintrag 2")));
        list.addImage(QStringLiteral("Bild 800 × 600"), at(101));
        QCOMPARE(list.items.size(), 53);
        list.clearUnpinned();
        QCOMPARE(texts(list.items), (QStringList{"Eintrag 52", "Eintrag 20", "Eintrag 0"}));
    }

    void pinAndRemove()
    {
        ClipList list;
        const auto a = list.add(QStringLiteral("a"), t0);
        const auto b = list.add(QStringLiteral("b"), at(1));
        list.togglePin(a->id);
        QCOMPARE(list.items.at(1).pinned, true);
        QCOMPARE(list.items.at(1).date, t0);
        list.togglePin(QUuid::createUuid());
        list.remove(QUuid::createUuid());
        QCOMPARE(list.items.size(), 2);
        list.remove(b->id);
        QCOMPARE(texts(list.items), QStringList{"a"});
    }

    void preview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("leading line feeds") << "\n\nerste Zeile\nzweite" << "erste Zeile";
        QTest::newRow("carriage return pair") << "eins\r\nzwei" << "eins";
        QTest::newRow("line separator") << "eins\u2028zwei" << "eins";
        QTest::newRow("next line") << "\u0085eins" << "eins";
        QTest::newRow("only breaks") << "\n\r\n" << "\n\r\n";
        QTest::newRow("120 stays") << QString(120, 'x') << QString(120, 'x');
        QTest::newRow("121 is cut") << QString(121, 'x') << QString(119, 'x') + QStringLiteral("…");
        QTest::newRow("cut at a character")
            << QString(118, 'x') + QStringLiteral("e\u0301\u0301yz") << QString(118, 'x') + QStringLiteral("e\u0301\u0301…");
    }

    void preview()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(ClipItem(ClipItem::Kind::text, text, t0, false).preview(), preview);
    }

    void rowText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("row");
        QTest::newRow("one line") << "eins" << "eins";
        QTest::newRow("more lines follow") << "\nerste Zeile\nzweite" << "erste Zeile …";
        QTest::newRow("only breaks follow") << "eins\n\n  \n" << "eins";
        QTest::newRow("cut already") << QString(121, 'x') + "\nmehr" << QString(119, 'x') + QStringLiteral("…");
    }
    void rowText()
    {
        // A row of one line says where the entry goes on.
        QFETCH(QString, text);
        QFETCH(QString, row);
        QCOMPARE(ClipItem(ClipItem::Kind::text, text, t0, false).rowText(), row);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty: pinned first") << "" << QStringList{"Übersicht", "café au lait", "Zeile\nzwei", "x"};
        QTest::newRow("only blanks") << " \t " << QStringList{"Übersicht", "café au lait", "Zeile\nzwei", "x"};
        QTest::newRow("accents and case") << "ubersicht" << QStringList{"Übersicht"};
        QTest::newRow("upper case") << "CAFE" << QStringList{"café au lait"};
        QTest::newRow("blanks around") << "  cafe\t" << QStringList{"café au lait"};
        QTest::newRow("line feed is kept") << "\nzwei" << QStringList{"Zeile\nzwei"};
        QTest::newRow("line feed alone matches nothing here") << "\n" << QStringList{"Zeile\nzwei"};
        QTest::newRow("no match") << "Banane" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        ClipList list;
        const auto pinned = list.add(QStringLiteral("Übersicht"), t0);
        list.add(QStringLiteral("x"), at(1));
        list.add(QStringLiteral("Zeile\nzwei"), at(2));
        list.add(QStringLiteral("café au lait"), at(3));
        list.togglePin(pinned->id);
        QCOMPARE(texts(list.visible(query)), found);
    }

    void pinnedHoldsTextsOnly()
    {
        ClipList list;
        const auto image = list.addImage(QStringLiteral("Bild 1 × 1"), t0);
        const auto files = list.addFiles({QStringLiteral("/a")}, at(1));
        list.togglePin(image.id);
        list.togglePin(files->id);
        QVERIFY(list.pinned().isEmpty());
        const auto text = list.add(QStringLiteral("t"), at(2));
        list.togglePin(text->id);
        QCOMPARE(texts(list.pinned()), QStringList{"t"});
    }

    void record()
    {
        ClipItem item(ClipItem::Kind::text, QStringLiteral("IBAN"), t0, true);
        const QJsonObject json = item.toJson().toObject();
        QCOMPARE(json.value("id").toString(), item.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json.value("date").toString(), QStringLiteral("2026-03-02T09:00:00Z"));
        QCOMPARE(ClipItem::fromJson(json), std::optional<ClipItem>(item));
        // Keys in sorted order, as every data file is written.
        const QByteArray bytes = jsonFileBytes(QJsonArray{json});
        QVERIFY(bytes.indexOf("\"date\"") < bytes.indexOf("\"id\""));
        QVERIFY(bytes.indexOf("\"pinned\":") < bytes.indexOf("\"text\":"));
    }

    void recordDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const QByteArray good = R"({"id":"0D5F2C1E-7B45-4E4B-9A50-2A5B1D7C9E11","kind":"text","text":"a","date":"2026-03-02T09:00:00Z","pinned":true)";
        QTest::newRow("complete") << good + "}" << true;
        QTest::newRow("extra key") << good + R"(,"more":1})" << true;
        QTest::newRow("other kind") << QByteArray(good).replace("\"text\",\"text\"", "\"link\",\"text\"") + "}" << false;
        QTest::newRow("no pinned") << QByteArray(good).replace(",\"pinned\":true", "") + "}" << false;
        QTest::newRow("pinned as text") << QByteArray(good).replace("true", "\"true\"") + "}" << false;
        QTest::newRow("bad id") << QByteArray(good).replace("0D5F2C1E", "nope") + "}" << false;
        QTest::newRow("bad date") << QByteArray(good).replace("2026-03-02T09:00:00Z", "gestern") + "}" << false;
    }

    void recordDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(ClipItem::fromJson(QJsonDocument::fromJson(json).object()).has_value(), decodes);
    }

    void pinnedFile()
    {
        const QByteArray good = R"({"id":"0D5F2C1E-7B45-4E4B-9A50-2A5B1D7C9E11","kind":"text","text":"gut","date":"2026-03-02T09:00:00Z","pinned":true})";
        auto decoded = PinnedClips::decode("[" + good + "," + R"({"id":"x","kind":"text"})" + "]");
        QVERIFY(decoded.damaged);
        QCOMPARE(texts(decoded.items), QStringList{"gut"});
        decoded = PinnedClips::decode("[" + good + "]");
        QVERIFY(!decoded.damaged);
        QCOMPARE(decoded.items.size(), 1);
        QVERIFY(PinnedClips::decode("{\"a\":1}").damaged);
        QVERIFY(PinnedClips::decode("[" + good).damaged);
        QVERIFY(!PinnedClips::decode("").damaged);
        QVERIFY(!PinnedClips::decode("[]").damaged);
    }

    void uriList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two files") << QByteArray("file:///home/anna/a.txt\r\nfile:///home/anna/b%20c.txt\r\n")
                                   << QStringList{"/home/anna/a.txt", "/home/anna/b c.txt"} << true;
        QTest::newRow("comments, localhost, one slash")
            << QByteArray("# kopiert\nfile://localhost/tmp/x\nfile:/tmp/y\n\n") << QStringList{"/tmp/x", "/tmp/y"} << true;
        QTest::newRow("utf-8 and blanks kept") << QByteArray("file:///tmp/%C3%9Cbersicht%20\n")
                                               << QStringList{QStringLiteral("/tmp/Übersicht ")} << true;
        QTest::newRow("line feed in a name") << QByteArray("file:///tmp/a%0Ab\n") << QStringList{"/tmp/a\nb"} << true;
        QTest::newRow("remote host") << QByteArray("file://server/tmp/x\n") << QStringList{} << false;
        QTest::newRow("web address") << QByteArray("file:///tmp/x\nhttps://example.org/\n") << QStringList{} << false;
        QTest::newRow("relative") << QByteArray("file:tmp/x\n") << QStringList{} << false;
        QTest::newRow("nul byte") << QByteArray("file:///tmp/a%00b\n") << QStringList{} << false;
        QTest::newRow("broken escape") << QByteArray("file:///tmp/a%2\n") << QStringList{} << false;
        QTest::newRow("fragment") << QByteArray("file:///tmp/a#b\n") << QStringList{} << false;
        QTest::newRow("nothing") << QByteArray("# nur Kommentar\n") << QStringList{} << false;
    }

    void uriList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, paths);
        QFETCH(bool, accepted);
        const auto parsed = ClipboardFormats::pathsFromUriList(bytes);
        QCOMPARE(parsed.has_value(), accepted);
        if (accepted)
            QCOMPARE(*parsed, paths);
    }

    void filesGoBackExactly()
    {
        const QStringList paths{QStringLiteral("/tmp/Ende "), QStringLiteral("/tmp/zwei\nZeilen"), QStringLiteral("/tmp/100%#?"),
                                QStringLiteral("/tmp/Grüsse.txt")};
        QCOMPARE(ClipboardFormats::pathsFromUriList(ClipboardFormats::uriListFor(paths)), std::optional<QStringList>(paths));
        QCOMPARE(ClipboardFormats::pathsFromGnomeFiles(ClipboardFormats::gnomeFilesFor(paths)), std::optional<QStringList>(paths));
        QVERIFY(ClipboardFormats::gnomeFilesFor(paths).startsWith("copy\nfile:///tmp/Ende%20\n"));
        QCOMPARE(ClipboardFormats::pathsFromGnomeFiles("cut\nfile:///a"), std::optional<QStringList>(QStringList{"/a"}));
        QVERIFY(!ClipboardFormats::pathsFromGnomeFiles("file:///a"));
    }

    void formatChoice()
    {
        using namespace ClipboardFormats;
        // What KeePassXC, a file manager and a browser offer.
        const QStringList secret{"TARGETS", "x-kde-passwordManagerHint", "UTF8_STRING", "text/plain"};
        const QStringList files{"TARGETS", "x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING"};
        const QStringList picture{"TARGETS", "text/html", "text/_moz_htmlinfo", "image/png", "image/jpeg"};
        QVERIFY(!markedByFormat(secret));
        QVERIFY(hintConceals("secret"));
        QVERIFY(!hintConceals("accepted"));
        QVERIFY(markedByFormat({"UTF8_STRING", QString::fromLatin1(transientMarker)}));
        QCOMPARE(fileFormat(files), std::optional<QString>("text/uri-list"));
        QCOMPARE(textFormat(secret), std::optional<QString>("UTF8_STRING"));
        QVERIFY(!textFormat(picture));
        QCOMPARE(imageFormat(picture), std::optional<QString>("image/png"));
        QCOMPARE(decodeText("STRING", "Gr\xfc" "sse"), QStringLiteral("Grüsse"));
        QCOMPARE(decodeText("UTF8_STRING", "Gr\xc3\xbc" "sse"), QStringLiteral("Grüsse"));
    }
};

QTEST_APPLESS_MAIN(TstClipRules)
#include "tst_clip_rules.moc"

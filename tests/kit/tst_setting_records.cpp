#include "kit/focus_rules.h"
#include "kit/input_rules.h"
#include "kit/mixer_memory.h"
#include "kit/plist.h"
#include "kit/shortcut_button.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonValue parse(const QByteArray& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace

class TestSettingRecords final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("focus complete") << "focus" << QByteArray(R"({"doNotDisturb":true,"darkMode":false,"hideDesktopIcons":false,"keepAwake":true})") << true;
        QTest::newRow("focus key missing") << "focus" << QByteArray(R"({"doNotDisturb":true,"darkMode":false,"keepAwake":true})") << false;
        QTest::newRow("input empty object") << "input" << QByteArray("{}") << true;
        QTest::newRow("input unknown key") << "input" << QByteArray(R"({"future":1,"protectQuit":true})") << true;
        QTest::newRow("input mistyped flag") << "input" << QByteArray(R"({"protectQuit":"yes"})") << false;
        QTest::newRow("input unknown action") << "input" << QByteArray(R"({"tiltLeft":"launchRocket"})") << false;
        QTest::newRow("input null keeps default") << "input" << QByteArray(R"({"scrollMultiplier":null})") << true;
        QTest::newRow("mixer complete") << "mixer" << QByteArray(R"({"favorites":["a"],"outputs":{"a":"hdmi"},"gains":{"a":0.5},"x":1})") << true;
        QTest::newRow("mixer without gains") << "mixer" << QByteArray(R"({"favorites":[],"outputs":{}})") << false;
        QTest::newRow("mixer gain as text") << "mixer" << QByteArray(R"({"favorites":[],"outputs":{},"gains":{"a":"1"}})") << false;
        QTest::newRow("button complete") << "button" << QByteArray(R"({"id":"5B0D5C2E-8A55-4C59-9E43-3E2A1D6F7B10","name":"Licht","symbol":"bolt.fill"})") << true;
        QTest::newRow("button bad id") << "button" << QByteArray(R"({"id":"nope","name":"Licht","symbol":"bolt.fill"})") << false;
    }

    void decoding()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const QJsonValue value = parse(json);
        bool ok = false;
        if (record == QLatin1String("focus"))
            ok = FocusRules::fromJson(value).has_value();
        else if (record == QLatin1String("input"))
            ok = InputRules::fromJson(value).has_value();
        else if (record == QLatin1String("mixer"))
            ok = MixerMemory::fromJson(value).has_value();
        else
            ok = ShortcutButton::fromJson(value).has_value();
        QCOMPARE(ok, decodes);
    }

    void roundTrips()
    {
        InputRules input;
        input.protectQuit = true;
        input.scrollMultiplier = 2.5;
        input.tiltRight = ExtraMouseAction::nextSpace;
        input.excludedApps = {QStringLiteral("org.gimp.GIMP"), QStringLiteral("firefox")};
        QCOMPARE(InputRules::fromJson(input.toJson()), std::optional<InputRules>(input));
        QCOMPARE(input.toJson().toObject().size(), 23);

        MixerMemory mixer;
        mixer.favorites = {QStringLiteral("b"), QStringLiteral("a")};
        mixer.outputs.insert(QStringLiteral("a"), QStringLiteral("usb"));
        mixer.gains.insert(QStringLiteral("b"), 1.75f);
        QCOMPARE(MixerMemory::fromJson(mixer.toJson()), std::optional<MixerMemory>(mixer));

        FocusRules focus{true, true, true, false};
        QCOMPARE(FocusRules::fromJson(focus.toJson()), std::optional<FocusRules>(focus));
        QCOMPARE(FocusRules(), (FocusRules{false, false, false, true}));
    }

    void plistKeepsTypes()
    {
        const QVariantMap settings{
            {QStringLiteral("flag"), true},
            {QStringLiteral("off"), false},
            {QStringLiteral("count"), qint64(42)},
            {QStringLiteral("big"), qint64(9'007'199'254'740'993)},
            {QStringLiteral("gap"), 8.0},
            {QStringLiteral("text"), QStringLiteral("Zürich <&> \"«»\"")},
            {QStringLiteral("number text"), QStringLiteral("7")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("data"), QByteArray("\x00\x01{}", 4)},
            {QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)},
            {QStringLiteral("mixed"), QVariantList{qint64(1), QStringLiteral("x")}},
            {QStringLiteral("nested"), QVariantMap{{QStringLiteral("inner"), 0.25}}},
        };
        const auto bytes = Plist::write(settings);
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith("<?xml version=\"1.0\""));
        QVERIFY(bytes->contains("<plist version=\"1.0\">"));
        const auto back = Plist::readDictionary(*bytes);
        QVERIFY(back);
        QCOMPARE(back->keys(), settings.keys());
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            QCOMPARE(back->value(it.key()).metaType(), it.value().metaType());
            QCOMPARE(back->value(it.key()), it.value());
        }
    }

    void plistRejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not xml") << QByteArray("kein plist");
        QTest::newRow("array root") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
        QTest::newRow("unknown element") << QByteArray("<plist><dict><key>a</key><float>1</float></dict></plist>");
        QTest::newRow("key without value") << QByteArray("<plist><dict><key>a</key></dict></plist>");
        QTest::newRow("bad integer") << QByteArray("<plist><dict><key>a</key><integer>1x</integer></dict></plist>");
        QByteArray deep = "<plist>";
        for (int i = 0; i < 100; ++i)
            deep += "<array>";
        QTest::newRow("too deep") << deep;
    }

    void plistRejects()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Plist::readDictionary(bytes));
    }

    void plistReadsForeignWriter()
    {
        QFile file(QStringLiteral(QUELLIX_TEST_DATA "/settings/foreign.plist"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto dict = Plist::readDictionary(file.readAll());
        QVERIFY(dict);
        QCOMPARE(dict->value(QStringLiteral("linara.gap")), QVariant(qint64(12)));
        QCOMPARE(dict->value(QStringLiteral("island.hover")), QVariant(false));
        QCOMPARE(dict->value(QStringLiteral("keys.volume")), QVariant(0.75));
        QCOMPARE(dict->value(QStringLiteral("linara.excluded")), QVariant(QStringList{QStringLiteral("firefox")}));
        QCOMPARE(dict->value(QStringLiteral("focus.rules")).toByteArray(), QByteArray("{\"keepAwake\":true}"));
    }
};

QTEST_GUILESS_MAIN(TestSettingRecords)
#include "tst_setting_records.moc"

// Screenshots through the desktop portal, against a python3-dbusmock portal
// (tests/data/platform/screenshot_portal.py) on the test's own session bus.

#include "dbus_mock.h"
#include "features/capture/rules/capture_plan.h"
#include "platform/freedesktop/screenshot_portal.h"
#include "support/patience.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr int waitMs = patience;

void configure(const QVariantMap& settings)
{
    QCOMPARE(DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Configure"), {settings}).type(),
             QDBusMessage::ReplyMessage);
}

QVariantMap lastOptions()
{
    const QDBusMessage reply = DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Options"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    QVariantMap options;
    reply.arguments().constFirst().value<QDBusArgument>() >> options;
    return options;
}

/// Two halves of known colours, as the portal would have saved them.
QImage picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(250, 200, 10));
    return image;
}

ScreenshotTool::Answer take(PortalScreenshotTool& tool, CaptureMode mode)
{
    std::optional<ScreenshotTool::Answer> got;
    tool.take(CapturePlan::request(mode, std::nullopt), [&got](ScreenshotTool::Answer a) { got = std::move(a); });
    if (!QTest::qWaitFor([&got] { return got.has_value(); }, waitMs))
        return ScreenshotTool::Answer{ScreenshotTool::Answer::Status::failed, {}, true};
    return *got;
}

} // namespace

class TstScreenshotPortal final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        m_python = DBusMock::prepare(why);
        if (m_python.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(m_mock.start(m_python, portal, QStringLiteral(QUELLIX_TEST_DATA "/platform/screenshot_portal.py"), false));
    }

    void screenIsTakenWithoutAskingAndItsFileRemoved()
    {
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("Screenshot from 2026-12-15 09-00-00.png"));
        QVERIFY(picture().save(file));
        configure({{QStringLiteral("response"), 0u}, {QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}});
        PortalScreenshotTool tool;
        QVERIFY(tool.available());

        const ScreenshotTool::Answer answer = take(tool, CaptureMode::screen);
        QCOMPARE(answer.status, ScreenshotTool::Answer::Status::taken);
        QVERIFY(!answer.chosen);
        QCOMPARE(answer.frozen.image.convertToFormat(QImage::Format_RGB32), picture());
        QCOMPARE(answer.frozen.geometry, QRect(0, 0, 40, 30));
        QVERIFY(!QFile::exists(file));
        const QVariantMap options = lastOptions();
        QCOMPARE(options.value(QStringLiteral("interactive")).toBool(), false);
        QCOMPARE(options.value(QStringLiteral("modal")).toBool(), true);
    }

    void windowAndAreaAreChosenInThePortalsDialog()
    {
        const QString file = m_dir.filePath(QStringLiteral("area.png"));
        QVERIFY(picture().save(file));
        configure({{QStringLiteral("response"), 0u}, {QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}});
        PortalScreenshotTool tool;
        const ScreenshotTool::Answer answer = take(tool, CaptureMode::area);
        QCOMPARE(answer.status, ScreenshotTool::Answer::Status::taken);
        QVERIFY(answer.chosen);
        QCOMPARE(lastOptions().value(QStringLiteral("interactive")).toBool(), true);
    }

    void refusedAndUnusableAnswers_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        const int cancelled = int(ScreenshotTool::Answer::Status::cancelled);
        const int failed = int(ScreenshotTool::Answer::Status::failed);
        QTest::newRow("user cancelled") << 1u << QStringLiteral("png") << cancelled << true;
        QTest::newRow("portal could not ask") << 2u << QStringLiteral("png") << failed << true;
        QTest::newRow("not an image") << 0u << QStringLiteral("text") << failed << true;
        QTest::newRow("over the pixel cap") << 0u << QStringLiteral("oversize") << failed << true;
        QTest::newRow("a link to an image") << 0u << QStringLiteral("link") << failed << true;
        QTest::newRow("not a local file") << 0u << QStringLiteral("remote") << failed << true;
        QTest::newRow("file gone") << 0u << QStringLiteral("missing") << failed << false;
    }

    void refusedAndUnusableAnswers()
    {
        QFETCH(uint, response);
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shot.png"));
        QString uri = QUrl::fromLocalFile(file).toString();
        if (kind == QLatin1String("png") || kind == QLatin1String("link")) {
            QVERIFY(picture().save(kind == QLatin1String("png") ? file : dir.filePath(QStringLiteral("target.png"))));
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.png")), file));
        } else if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Notizen, kein Bild\n");
        } else if (kind == QLatin1String("oversize")) {
            QVERIFY(QFile::copy(QStringLiteral(QUELLIX_TEST_DATA "/platform/oversize.png"), file));
        } else if (kind == QLatin1String("remote")) {
            QVERIFY(picture().save(file));
            uri = QStringLiteral("https://example.org/shot.png");
        }
        configure({{QStringLiteral("response"), response}, {QStringLiteral("uri"), uri}});
        PortalScreenshotTool tool;
        const ScreenshotTool::Answer answer = take(tool, CaptureMode::screen);
        QCOMPARE(int(answer.status), status);
        QVERIFY(answer.frozen.image.isNull());
        QCOMPARE(QFileInfo::exists(file) || QFileInfo(file).isSymLink(), kept);
    }

    // Where the program cannot read the screen, the portal's own picker
    // gives the colour (the colour picker tile's "Aufnehmen").
    void pickColorGivesThePickedColour_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<int>("status");
        using S = ScreenshotTool::ColorPick::Status;
        QTest::newRow("picked") << 0u << int(S::picked);
        QTest::newRow("user cancelled") << 1u << int(S::cancelled);
        QTest::newRow("portal could not pick") << 2u << int(S::failed);
        QTest::newRow("picker call refused") << 100u << int(S::failed);
        QTest::newRow("portal failed") << 3u << int(S::failed);
    }
    void pickColorGivesThePickedColour()
    {
        QFETCH(uint, response);
        QFETCH(int, status);
        configure({{QStringLiteral("response"), response}, {QStringLiteral("color"), QVariantList{1.0, 0.502, 0.0}}});
        PortalScreenshotTool tool;
        QVERIFY(tool.picksColor());
        std::optional<ScreenshotTool::ColorPick> got;
        tool.pickColor([&got](const ScreenshotTool::ColorPick& pick) { got = pick; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), waitMs);
        QCOMPARE(int(got->status), status);
        if (got->status == ScreenshotTool::ColorPick::Status::picked) {
            QCOMPARE(got->red, 1.0);
            QCOMPARE(got->green, 0.502);
            QCOMPARE(got->blue, 0.0);
        }
    }

    void noPortalIsUnavailable()
    {
        m_mock.stop();
        PortalScreenshotTool tool;
        QTRY_VERIFY_WITH_TIMEOUT(!tool.available(), waitMs);
        QCOMPARE(take(tool, CaptureMode::screen).status, ScreenshotTool::Answer::Status::failed);
        // Nothing picks a colour either: the tile says so.
        QVERIFY(!tool.picksColor());
        std::optional<ScreenshotTool::ColorPick> got;
        tool.pickColor([&got](const ScreenshotTool::ColorPick& pick) { got = pick; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), waitMs);
        QCOMPARE(got->status, ScreenshotTool::ColorPick::Status::failed);
    }

    // A portal that starts after the program (a login starts both at once)
    // is used without a restart: when its name appears, and at the next
    // picture asked for.
    void aPortalThatComesLaterIsUsed_data()
    {
        QTest::addColumn<bool>("askAtOnce");
        QTest::addColumn<bool>("recheck"); // as a capture asks before it starts
        QTest::addColumn<int>("lateMs"); // its interface answers that long after its name
        QTest::newRow("seen when it appears") << false << false << 0;
        QTest::newRow("asked again on use") << true << false << 0;
        QTest::newRow("asked again before a capture") << true << true << 0;
        QTest::newRow("its interface some seconds after its name") << false << false << 3000;
    }

    void aPortalThatComesLaterIsUsed()
    {
        QFETCH(bool, askAtOnce);
        QFETCH(bool, recheck);
        QFETCH(int, lateMs);
        m_mock.stop();
        PortalScreenshotTool tool;
        QTRY_VERIFY_WITH_TIMEOUT(!tool.available(), waitMs);
        QVERIFY(m_mock.start(m_python, portal, QStringLiteral(QUELLIX_TEST_DATA "/platform/screenshot_portal.py"), false,
                             lateMs > 0 ? QStringLiteral(R"({"late_ms": %1})").arg(lateMs) : QString()));
        // The mock takes its name before its objects are there.
        QVERIFY(QTest::qWaitFor([] { return DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Options")).type()
                                            == QDBusMessage::ReplyMessage; }, waitMs));
        if (!askAtOnce)
            QTRY_VERIFY_WITH_TIMEOUT(tool.available(), waitMs);
        if (recheck) {
            std::optional<bool> present;
            tool.recheck([&present](bool p) { present = p; });
            QTRY_VERIFY_WITH_TIMEOUT(present.has_value(), waitMs);
            QVERIFY(*present);
            QVERIFY(tool.available());
        }
        const QString file = m_dir.filePath(QStringLiteral("later.png"));
        QVERIFY(picture().save(file));
        configure({{QStringLiteral("response"), 0u}, {QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}});
        QCOMPARE(take(tool, CaptureMode::screen).status, ScreenshotTool::Answer::Status::taken);
        QVERIFY(tool.available());
    }

private:
    QString m_python;
    DBusMock::Service m_mock;
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstScreenshotPortal)
#include "tst_screenshot_portal.moc"

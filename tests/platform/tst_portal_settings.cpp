#include "platform/freedesktop/portal_desktop_settings.h"
#include "support/fake_portal.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusArgument>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Accent colour as the portal sends it: a (ddd) structure.
struct PortalColor {
    double r = 0, g = 0, b = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const PortalColor& c)
{
    arg.beginStructure();
    arg << c.r << c.g << c.b;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalColor& c)
{
    arg.beginStructure();
    arg >> c.r >> c.g >> c.b;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(PortalColor)

/// The portal backend against a portal on a private bus, and the argv of
/// the desktop tools it runs to switch dark mode and wallpaper.
class TstPortalSettings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsAndFollowsThePortal();
    void ignoresValuesOfTheWrongType();
    void switchesThroughTheDesktopTool_data();
    void switchesThroughTheDesktopTool();
    void otherDesktopsReportNotAvailable();

private:
    FakePortal m_portal;
    QTemporaryDir m_bin;
};

void TstPortalSettings::initTestCase()
{
    qDBusRegisterMetaType<PortalColor>();
    // The portal has a connection of its own, as a separate process would.
    if (!FakePortal::bus().isConnected())
        QSKIP("no session bus");
    m_portal.values = {
        {QStringLiteral("org.freedesktop.appearance color-scheme"), QVariant::fromValue(uint(1))},
        {QStringLiteral("org.freedesktop.appearance contrast"), QVariant::fromValue(uint(1))},
        {QStringLiteral("org.kde.kdeglobals.General AccentColor"), QStringLiteral("61,174,233")},
        {QStringLiteral("org.gnome.desktop.interface enable-animations"), true},
    };
    QVERIFY(m_portal.serve());
    QVERIFY(m_bin.isValid());
}

void TstPortalSettings::readsAndFollowsThePortal()
{
    PortalDesktopSettings settings;
    QTRY_VERIFY_WITH_TIMEOUT(settings.darkMode(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(settings.increaseContrast(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(settings.accentColor(), std::optional<QColor>(QColor(61, 174, 233)), patience);
    QVERIFY(!settings.reduceMotion());

    QSignalSpy motion(&settings, &DesktopSettings::reduceMotionChanged);
    QSignalSpy accent(&settings, &DesktopSettings::accentColorChanged);
    const auto announce = [this](const QString& ns, const QString& key, const QVariant& value) {
        QVERIFY(m_portal.announce(ns, key, value));
    };
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    QTRY_COMPARE_WITH_TIMEOUT(motion.count(), 1, patience);
    QVERIFY(settings.reduceMotion());
    // The portal's own accent key wins over KDE's.
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
             QVariant::fromValue(PortalColor{1.0, 0.5, 0.0}));
    QTRY_COMPARE_WITH_TIMEOUT(accent.count(), 1, patience);
    QCOMPARE(settings.accentColor()->rgb(), QColor::fromRgbF(1.0f, 0.5f, 0.0f).rgb());
    // Out of range means "no accent chosen": KDE's colour applies again.
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
             QVariant::fromValue(PortalColor{-1, -1, -1}));
    QTRY_COMPARE_WITH_TIMEOUT(accent.count(), 2, patience);
    QCOMPARE(settings.accentColor(), std::optional<QColor>(QColor(61, 174, 233)));
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
    QTRY_VERIFY_WITH_TIMEOUT(!settings.darkMode(), patience);
}

void TstPortalSettings::ignoresValuesOfTheWrongType()
{
    PortalDesktopSettings settings;
    QTRY_VERIFY_WITH_TIMEOUT(settings.darkMode(), patience);
    settings.take(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QStringLiteral("dark"));
    QVERIFY(settings.darkMode());
    settings.take(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), QStringLiteral("false"));
    QVERIFY(!settings.reduceMotion());
    settings.take(QStringLiteral("org.kde.kdeglobals.General"), QStringLiteral("AccentColor"), QStringLiteral("300,1,1"));
    QCOMPARE(settings.accentColor(), std::nullopt);
    settings.take(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.0);
    QVERIFY(settings.reduceMotion());
}

void TstPortalSettings::switchesThroughTheDesktopTool_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("wallpaper");
    QTest::addColumn<QString>("expected"); // one line per run; @ is the picture
    QTest::newRow("GNOME dark") << "ubuntu:GNOME" << "gsettings" << false
                                << "set org.gnome.desktop.interface color-scheme prefer-dark\n";
    QTest::newRow("GNOME wallpaper") << "GNOME" << "gsettings" << true
                                     << "set org.gnome.desktop.background picture-uri file://@\n"
                                        "set org.gnome.desktop.background picture-uri-dark file://@\n";
    QTest::newRow("KDE dark") << "KDE" << "plasma-apply-colorscheme" << false << "BreezeDark\n";
    QTest::newRow("KDE wallpaper") << "KDE" << "plasma-apply-wallpaperimage" << true << "@\n";
}

void TstPortalSettings::switchesThroughTheDesktopTool()
{
    QFETCH(QString, desktop);
    QFETCH(QString, tool);
    QFETCH(bool, wallpaper);
    QFETCH(QString, expected);
    const QString log = m_bin.filePath(QStringLiteral("argv.log"));
    QFile::remove(log);
    QFile script(m_bin.filePath(tool));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", m_bin.path().toUtf8() + ":/usr/bin:/bin");
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());

    // A picture whose name starts like an option still reaches the tool as a path.
    const QString picture = m_bin.filePath(QStringLiteral("-bild.png"));
    PortalDesktopSettings settings;
    bool done = false;
    QString failure = QStringLiteral("unset");
    const auto finished = [&](const QString& f) {
        failure = f;
        done = true;
    };
    if (wallpaper)
        settings.setWallpaper(picture, finished);
    else
        settings.setDarkMode(true, finished);
    QTRY_VERIFY_WITH_TIMEOUT(done, patience);
    QCOMPARE(failure, QString());
    QFile out(log);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), expected.replace(u'@', picture));
}

void TstPortalSettings::otherDesktopsReportNotAvailable()
{
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    PortalDesktopSettings settings;
    QString failure;
    settings.setDarkMode(true, [&](const QString& f) { failure = f; });
    QVERIFY(failure.contains(QStringLiteral("nicht verfügbar")));
    QCOMPARE(settings.message(), failure);
    // A missing tool on a known desktop says the same.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("PATH", "/nonexistent");
    failure.clear();
    settings.setWallpaper(QStringLiteral("/tmp/x.png"), [&](const QString& f) { failure = f; });
    QVERIFY(failure.contains(QStringLiteral("nicht verfügbar")));
}

QTEST_GUILESS_MAIN(TstPortalSettings)
#include "tst_portal_settings.moc"

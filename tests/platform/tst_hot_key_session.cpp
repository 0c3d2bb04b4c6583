// Which route shortcuts take in a session, what the user is told per desktop,
// and the key notations handed to desktops that carry the shortcuts.

#include "platform/freedesktop/gnome_keybindings.h"
#include "platform/freedesktop/global_shortcuts_portal.h"
#include "platform/hot_key_session.h"

#include <QTest>

using Desktop = HotKeySession::Desktop;
Q_DECLARE_METATYPE(HotKeySession::Desktop)

class TstHotKeySession final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void desktopFromEnvironment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("GNOME") << "GNOME" << Desktop::gnome;
        QTest::newRow("Ubuntu's list") << "ubuntu:GNOME" << Desktop::gnome;
        QTest::newRow("classic") << "GNOME-Classic:GNOME" << Desktop::gnome;
        QTest::newRow("KDE") << "KDE" << Desktop::kde;
        QTest::newRow("lower case") << "kde" << Desktop::kde;
        QTest::newRow("first known wins") << "X-Cinnamon:KDE" << Desktop::kde;
        QTest::newRow("Xfce") << "XFCE" << Desktop::other;
        QTest::newRow("unset") << "" << Desktop::other;
    }
    void desktopFromEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(Desktop, desktop);
        QCOMPARE(HotKeySession::desktop(value), desktop);
    }

    void noticesPerSession_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("schema");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("offersGnome");
        const QString x11 = QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung.");
        const QString gnomeOffer = QStringLiteral(
            "GNOME lässt unter Wayland keine Programme Tasten abfangen: Quellix trägt die Kurzbefehle auf Wunsch "
            "als GNOME-Tastenkürzel ein, die «quellix --action» aufrufen (Einstellungen › Kurzbefehle).");
        const QString gnomeByHand = QStringLiteral(
            "GNOME lässt unter Wayland keine Programme Tasten abfangen. Lege in den Einstellungen unter Tastatur › "
            "Tastenkürzel eigene Kürzel an, die «quellix --action <Name>» aufrufen, oder melde dich mit einer "
            "X11-Sitzung an.");
        const QString kde = QStringLiteral("Globale Kurzbefehle brauchen unter Wayland KDE Plasma 5.27 oder neuer "
                                           "(Kurzbefehle über das Desktop-Portal) oder eine X11-Sitzung.");
        const QString other = QStringLiteral(
            "Dieser Desktop bietet unter Wayland keine globalen Kurzbefehle für Programme. Lege in seinen "
            "Tastenkürzeln Befehle «quellix --action <Name>» an, oder melde dich mit einer X11-Sitzung an.");
        QTest::newRow("X11 session") << Desktop::gnome << false << true << false << true << QString() << false << false;
        QTest::newRow("no display") << Desktop::other << false << false << false << false << x11 << false << false;
        QTest::newRow("KDE with portal") << Desktop::kde << true << true << true << false << QString() << true << false;
        QTest::newRow("KDE without XWayland, portal") << Desktop::kde << true << false << true << false << QString() << true
                                                      << false;
        QTest::newRow("KDE without portal") << Desktop::kde << true << true << false << false << kde << false << false;
        QTest::newRow("GNOME 43") << Desktop::gnome << true << true << false << true << gnomeOffer << false << true;
        QTest::newRow("GNOME without schema") << Desktop::gnome << true << true << false << false << gnomeByHand << false
                                              << false;
        QTest::newRow("GNOME with portal") << Desktop::gnome << true << true << true << true << QString() << true << false;
        QTest::newRow("other without portal") << Desktop::other << true << true << false << true << other << false << false;
        QTest::newRow("other with portal") << Desktop::other << true << false << true << false << QString() << true << false;
    }
    void noticesPerSession()
    {
        QFETCH(Desktop, desktop);
        QFETCH(bool, wayland);
        QFETCH(bool, display);
        QFETCH(bool, portal);
        QFETCH(bool, schema);
        QFETCH(QString, notice);
        QFETCH(bool, hint);
        QFETCH(bool, offersGnome);
        HotKeySession::Facts facts{desktop, wayland, display, portal, schema};
        QCOMPARE(HotKeySession::notice(facts), notice);
        QCOMPARE(!HotKeySession::hint(facts).isEmpty(), hint);
        QCOMPARE(HotKeySession::offersGnomeKeybindings(facts), offersGnome);
        // A session never both lacks shortcuts and explains how they work.
        QVERIFY(HotKeySession::notice(facts).isEmpty() || HotKeySession::hint(facts).isEmpty());
    }

    void desktopNotations_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QString>("gnome");
        QTest::newRow("island") << 34u << 6400u << "CTRL+ALT+LOGO+i" << "<Control><Alt><Super>i";
        QTest::newRow("return") << 36u << 6400u << "CTRL+ALT+LOGO+Return" << "<Control><Alt><Super>Return";
        QTest::newRow("arrow") << 123u << 6400u << "CTRL+ALT+LOGO+Left" << "<Control><Alt><Super>Left";
        QTest::newRow("digit with shift") << 20u << 2816u << "ALT+SHIFT+LOGO+3" << "<Alt><Shift><Super>3";
        QTest::newRow("tab") << 48u << 6400u << "CTRL+ALT+LOGO+Tab" << "<Control><Alt><Super>Tab";
        QTest::newRow("unknown key") << 0xFFFFu << 6400u << "" << "";
    }
    void desktopNotations()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, portal);
        QFETCH(QString, gnome);
        const Shortcut shortcut{keyCode, modifiers};
        QCOMPARE(PortalHotKeyGrabber::trigger(shortcut), portal);
        QCOMPARE(GnomeKeybindings::accelerator(shortcut), gnome);
    }
};

QTEST_GUILESS_MAIN(TstHotKeySession)
#include "tst_hot_key_session.moc"

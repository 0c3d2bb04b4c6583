// The screen's permission row in a Wayland session asks the desktop portal
// which screen interfaces it carries, against a python3-dbusmock portal that
// offers screenshots only (tests/data/platform/screenshot_portal.py) on the
// test's own session bus, and against none at all.

#include "dbus_mock.h"
#include "support/patience.h"
#include "ui/permission_row.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

class TstPermissionRowPortal final : public QObject {
    Q_OBJECT

    /// What the row says where it needs no grant.
    static QString said(const PermissionRow& row)
    {
        for (const QLabel* l : row.findChildren<QLabel*>()) {
            if (l->isVisibleTo(&row) && l->objectName() != QLatin1String("mark") && l->text() != Permissions::name(row.permission())
                && l->text() != Permissions::explanation(row.permission()))
                return l->text();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        // No desktop whose settings hold a screen switch.
        qputenv("XDG_CURRENT_DESKTOP", "weston");
        QString why;
        m_python = DBusMock::prepare(why);
        if (m_python.isEmpty())
            QSKIP(qPrintable(why));
    }

    void theRowSaysWhatThePortalOffers_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QString>("expected");
        // The portal's service file is installed either way: it promises
        // nothing of the screen.
        QTest::newRow("screenshots only") << true << QStringLiteral("Bildschirmvideos bietet das Desktop-Portal dieser Sitzung nicht an");
        QTest::newRow("no portal") << false << QStringLiteral("weder Bildschirmfotos noch Bildschirmvideos");
    }

    void theRowSaysWhatThePortalOffers()
    {
        QFETCH(bool, portal);
        QFETCH(QString, expected);
        m_mock.stop();
        if (portal)
            QVERIFY(m_mock.start(m_python, QStringLiteral("org.freedesktop.portal.Desktop"),
                                 QStringLiteral(QUELLIX_TEST_DATA "/platform/screenshot_portal.py"), false));
        PermissionRow row(Permission::screenRecording);
        QTRY_VERIFY2_WITH_TIMEOUT(said(row).contains(expected), qPrintable(said(row)), patience);
        QVERIFY(!row.allowed().has_value());
    }

private:
    QString m_python;
    DBusMock::Service m_mock;
};

QTEST_MAIN(TstPermissionRowPortal)
#include "tst_permission_row_portal.moc"

// Starts the real program on an X server with a window manager, with the
// quit guard and plain paste on, and types into another application's
// window from outside: Strg+Q reaches the window only when pressed twice,
// and Strg+Alt+Umschalt+V pastes the clipboard's text alone.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "x11_tools.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::run;

void key(const QString& keys)
{
    X11Tools::xdotool({QStringLiteral("key"), keys});
}

} // namespace

class TstInputKeysX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_app;
    QLineEdit* m_client = nullptr;
    int m_quits = 0;
    int m_plainArrived = 0;
    QStringList m_formatsAtPaste;

    void focusClient()
    {
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Testfenster")});
        QTRY_VERIFY_WITH_TIMEOUT(m_client->hasFocus() && QApplication::activeWindow() == m_client, patience);
        m_client->clear();
    }

    /// Types a key straight into the window and waits until it arrived: what
    /// was pressed before it has been dealt with by then.
    bool typeMarker()
    {
        const qsizetype before = m_client->text().size();
        key(QStringLiteral("x"));
        return X11Tools::waitFor([&] { return m_client->text().size() > before; }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "wmctrl");
        // Another application's window: Strg+Q "quits" it, the paste shortcut
        // must never reach it.
        m_client = new QLineEdit;
        m_client->setWindowTitle(QStringLiteral("Testfenster"));
        m_client->setGeometry(200, 300, 400, 40);
        auto* quitKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), m_client);
        connect(quitKey, &QShortcut::activated, this, [this] { ++m_quits; });
        auto* pasteKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+V")), m_client);
        connect(pasteKey, &QShortcut::activated, this, [this] { ++m_plainArrived; });
        connect(m_client, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.contains(QStringLiteral("Hallo")))
                m_formatsAtPaste = QGuiApplication::clipboard()->mimeData()->formats();
        });
        m_client->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_client, patience));

        {
            Defaults suite(programSuite());
            const auto prefs = Prefs::makeForTesting(suite);
            prefs->setOnboarded(true);
            prefs->set(Module::quitProtection, true);
            prefs->set(Module::finder, true);
            prefs->updateInputRules([](InputRules& r) { r.protectQuit = r.plainPaste = true; });
            suite.sync();
        }
        QVERIFY(X11Tools::startQuellix(m_app, m_data.filePath(QStringLiteral("appdata"))));
        // The program takes the keys once it runs: until then the paste
        // shortcut still reaches the window.
        focusClient();
        QVERIFY(X11Tools::waitFor(
            [&] {
                const int before = m_plainArrived;
                key(QStringLiteral("ctrl+alt+shift+v"));
                return typeMarker() && m_plainArrived == before;
            }, patience));
    }

    void cleanupTestCase()
    {
        X11Tools::endAll({&m_app});
        delete m_client;
    }

    void quitNeedsASecondPress()
    {
        focusClient();
        key(QStringLiteral("ctrl+q"));
        QVERIFY(typeMarker());
        QCOMPARE(m_quits, 0);
        key(QStringLiteral("ctrl+q"));
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, patience);
        // The confirmed press went through as a whole: nothing is held.
        QVERIFY(typeMarker());
        QVERIFY(m_client->text().endsWith(QLatin1Char('x')));
    }

    void plainPastePastesTheTextAlone()
    {
        focusClient();
        auto* rich = new QMimeData;
        rich->setText(QStringLiteral("Hallo Welt"));
        rich->setHtml(QStringLiteral("<b>Hallo</b> Welt"));
        QGuiApplication::clipboard()->setMimeData(rich);
        m_formatsAtPaste.clear();
        key(QStringLiteral("ctrl+alt+shift+v"));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->text(), QStringLiteral("Hallo Welt"), patience);
        QCOMPARE(m_plainArrived, 0);
        QVERIFY2(!m_formatsAtPaste.isEmpty(), "the clipboard was read while the text was pasted");
        QVERIFY2(!m_formatsAtPaste.contains(QStringLiteral("text/html")), qPrintable(m_formatsAtPaste.join(u' ')));
        // Afterwards the former formats are back (kept by the program).
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->formats().contains(QStringLiteral("text/html")),
                                 patience);
        QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        QVERIFY(QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("<b>Hallo</b>")));
    }
};

QTEST_MAIN(TstInputKeysX11)
#include "tst_input_keys_x11.moc"

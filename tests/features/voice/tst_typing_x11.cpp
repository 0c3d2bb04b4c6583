// Typing into other programs in the real program on its own X server: a
// snippet trigger typed with xdotool expands in a Qt line edit (and the
// clipboard it borrowed comes back, every format byte for byte), in a GTK
// entry and in an xterm as it comes (whose paste key reads the primary
// selection, which comes back too); holding Ctrl+Alt while the private sound
// server's microphone speaks types what a scripted recogniser heard, into the
// Qt field and into the xterm, and Ctrl+Super runs it as a command; an entry
// of the clipboard window pastes into the xterm it was opened over.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/private_pulse.h"
#include "support/vosk_script.h"
#include "x11_tools.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString address = QStringLiteral("Bahnhofstrasse 1, 8001 Zürich");
const QString spoken = QStringLiteral("Füge zur Liste hinzu: Milch kaufen");

/// How far right the text (and the cursor) on a light terminal reaches, in pixels.
int inkWidth(const QImage& picture)
{
    int right = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = right; x < picture.width(); ++x)
            if (QColor(picture.pixel(x, y)).lightness() < 100)
                right = x + 1;
    return right;
}

/// The primary selection's text, as another program reads it.
QString primary()
{
    return X11Tools::run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
}

/// The first window of that title, once it shows.
QString waitForWindow(const QString& title)
{
    QString window;
    X11Tools::waitFor([&] {
        const QStringList ids = X11Tools::windowsNamed(title);
        window = ids.isEmpty() ? QString() : ids.first();
        return !window.isEmpty();
    });
    return window;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The clipboard's formats with their bytes, as another program reads them.
QMap<QString, QByteArray> clipboard()
{
    QMap<QString, QByteArray> out;
    const QString targets = X11Tools::run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                                   QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
    for (const QString& target : targets.split(u'\n', Qt::SkipEmptyParts)) {
        // What the selection protocol itself answers differs per owner.
        if (target == QLatin1String("TARGETS") || target == QLatin1String("MULTIPLE") || target == QLatin1String("TIMESTAMP")
            || target == QLatin1String("SAVE_TARGETS"))
            continue;
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                              QStringLiteral("-t"), target});
        xclip.waitForFinished(3000);
        out.insert(target, xclip.readAllStandardOutput());
    }
    return out;
}

} // namespace

class TstTypingX11 final : public QObject {
    Q_OBJECT

    PrivatePulse m_pulse;
    VoskScript m_engine;
    QProcess m_app;
    QProcess m_target;
    QTemporaryDir m_data;

    QString typed() const { return QString::fromUtf8(readAll(m_data.filePath(QStringLiteral("typed.txt")))); }
    QJsonArray tasks() const
    {
        return QJsonDocument::fromJson(readAll(m_data.filePath(QStringLiteral("appdata/today.json"))))
            .object()
            .value(QStringLiteral("tasks"))
            .toArray();
    }
    static bool focus(const QString& window) { return X11Tools::activate(window); }
    QString targetWindow() const
    {
        const QStringList ids = X11Tools::windowsNamed(QStringLiteral("Tippziel"));
        return ids.isEmpty() ? QString() : ids.first();
    }
    /// Empties the line edit with the keyboard.
    void clearTarget()
    {
        QVERIFY(focus(targetWindow()));
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("shift+Home"), QStringLiteral("BackSpace")});
        QTRY_VERIFY_WITH_TIMEOUT(typed().isEmpty(), patience);
    }
    /// Holds the chord while the microphone speaks, and lets go once the
    /// recogniser has given the words (or the patience is out).
    void holdWhileSpeaking(const QString& chord)
    {
        const QString words = QStringLiteral("vosk_script_server: text ") + spoken;
        const qsizetype before = m_engine.notes().count(words);
        X11Tools::xdotool({QStringLiteral("keydown"), chord});
        X11Tools::waitFor([&] { return m_engine.notes().count(words) > before; });
        X11Tools::xdotool({QStringLiteral("keyup"), chord});
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xclip", "xterm", "espeak-ng");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '4.0')")}) != 0)
            QSKIP("needs python3-gi and gir1.2-gtk-4.0 (scripts/install-deps.sh)");
        if (const QString reason = m_pulse.start(); !reason.isEmpty())
            QSKIP(qPrintable(reason));

        QCOMPARE(m_pulse.speakIntoMicrophone(spoken), QString());
        QCOMPARE(m_engine.start({QStringLiteral("--after"), QStringLiteral("6400"), QStringLiteral("partial:Füge zur"),
                                 QStringLiteral("text:") + spoken},
                                true),
                 QString());

        Defaults suite(programSuite());
        setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("today"), QStringLiteral("voice"), QStringLiteral("snippets"),
                                     QStringLiteral("clipboard")});
        suite.set(QStringLiteral("clipboard.directPaste"), true);
        suite.set(QStringLiteral("voice.engine"), m_engine.url().toString());
        suite.sync();
        QDir().mkpath(m_data.filePath(QStringLiteral("appdata")));
        QFile snippets(m_data.filePath(QStringLiteral("appdata/snippets.json")));
        QVERIFY(snippets.open(QIODevice::WriteOnly));
        snippets.write(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("6C1F3A52-8D0B-4E55-9F6B-2E8C3D1A7B90")},
                                                            {QStringLiteral("trigger"), QStringLiteral(";adr")},
                                                            {QStringLiteral("text"), address}}})
                           .toJson());
        snippets.close();

        m_target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_target.start(QStringLiteral(QUELLIX_BIN_DIR "/typing_target"), {m_data.filePath(QStringLiteral("typed.txt"))});
        QVERIFY(m_target.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_target.canReadLine(), patience);
        QVERIFY(X11Tools::waitFor([this] { return !targetWindow().isEmpty(); }, patience));
        QVERIFY(X11Tools::startQuellix(m_app, m_data.filePath(QStringLiteral("appdata"))));
        QTest::qWait(500);
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app, &m_target}); }

    void snippetExpandsAndTheClipboardComesBackWhole()
    {
        const QMap<QString, QByteArray> before = clipboard();
        QVERIFY(before.contains(QStringLiteral("application/x-quellix-probe")));
        QCOMPARE(before.value(QStringLiteral("text/html")), QByteArray("<i>Vorher</i> kopiert"));
        clearTarget();
        X11Tools::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Weg: ;adr")});
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("Weg: ") + address, patience);
        X11Tools::keepShot(X11Tools::screenRect(targetWindow()), "typing-qt-line-edit.png");
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), before, patience);
    }

    void snippetExpandsInAGtkEntry()
    {
        const QString line = m_data.filePath(QStringLiteral("gtk.txt"));
        QProcess gtk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        env.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        gtk.setProcessEnvironment(env);
        gtk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gtk.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUELLIX_TEST_DATA "/../features/voice/gtk_typing_target.py"), line});
        QVERIFY(gtk.waitForStarted());
        const QString window = waitForWindow(QStringLiteral("GTK-Tippziel"));
        QVERIFY2(!window.isEmpty(), "the GTK window never showed");
        QTRY_VERIFY_WITH_TIMEOUT(gtk.canReadLine(), patience);
        QVERIFY(focus(window));
        X11Tools::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("GTK ;adr")});
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readAll(line)), QStringLiteral("GTK ") + address, patience);
        X11Tools::keepShot(X11Tools::screenRect(window), "typing-gtk-entry.png");
        X11Tools::endAll({&gtk});
    }

    void snippetAndDictationReachAPlainXterm()
    {
        const QString line = m_data.filePath(QStringLiteral("terminal.txt"));
        QProcess selection;
        selection.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")});
        QVERIFY(selection.waitForStarted());
        selection.write("Auswahl vorher");
        selection.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(primary(), QStringLiteral("Auswahl vorher"), patience);

        // xterm as it comes: its inner border, its own keys.
        QProcess xterm;
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-title"), QStringLiteral("Terminalziel"), QStringLiteral("-geometry"), QStringLiteral("100x10"),
                     QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("read line; printf %s \"$line\" > '%1'").arg(line)});
        QVERIFY(xterm.waitForStarted());
        const QString window = waitForWindow(QStringLiteral("Terminalziel"));
        QVERIFY2(!window.isEmpty(), "the xterm never showed");
        QVERIFY(focus(window));
        // The line as the terminal has drawn it, once its picture rests.
        QVERIFY2(inkWidth(X11Tools::settled([&] { return X11Tools::grabScreen(X11Tools::screenRect(window)); })) < 60,
                 "the terminal's line is not empty");
        // The paste lands before the line ends: the line on the terminal
        // grows from the typed characters to the address. A trigger typed the
        // moment a window takes the keyboard can be lost when the program
        // reads the switch after the keys (they come on two connections of
        // its own); a person never types that fast, so a trigger that stays
        // as typed is taken back and typed once more.
        const auto ink = [&] { return inkWidth(X11Tools::grabScreen(X11Tools::screenRect(window))); };
        bool pasted = false;
        for (int attempt = 0; attempt < 2 && !pasted; ++attempt) {
            X11Tools::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral(";adr")});
            pasted = X11Tools::waitFor([&] { return ink() > 150; }, attempt == 0 ? 10'000 : patience);
            if (!pasted && attempt == 0) {
                qWarning("the first trigger after the switch stayed as typed; typed once more");
                X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("BackSpace"), QStringLiteral("BackSpace"),
                                   QStringLiteral("BackSpace"), QStringLiteral("BackSpace")});
                QVERIFY2(X11Tools::waitFor([&] { return ink() < 60; }, patience), "the typed trigger did not go");
            }
        }
        X11Tools::keepShot(X11Tools::screenRect(window), "typing-xterm-snippet.png");
        QVERIFY2(pasted, "the address never showed on the terminal's line");
        // Then dictation, on the same line.
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("space")});
        const int before = inkWidth(X11Tools::grabScreen(X11Tools::screenRect(window)));
        holdWhileSpeaking(QStringLiteral("ctrl+alt"));
        QVERIFY2(X11Tools::waitFor([&] { return inkWidth(X11Tools::grabScreen(X11Tools::screenRect(window))) > before + 100; }, patience),
                 "the dictated words never showed on the terminal's line");
        X11Tools::keepShot(X11Tools::screenRect(window), "typing-xterm.png");
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readAll(line)), address + QStringLiteral(" ") + spoken, patience);
        // What the user had selected is selected again.
        QTRY_COMPARE_WITH_TIMEOUT(primary(), QStringLiteral("Auswahl vorher"), patience);
        X11Tools::endAll({&xterm, &selection});
    }

    void clipboardEntryPastesIntoAPlainXterm()
    {
        const QString line = m_data.filePath(QStringLiteral("verlauf.txt"));
        QProcess copy;
        copy.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
        QVERIFY(copy.waitForStarted());
        copy.write("Aus dem Verlauf");
        copy.closeWriteChannel();
        QProcess xterm;
        xterm.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("Verlaufsziel"), QStringLiteral("-e"), QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("read line; printf %s \"$line\" > '%1'").arg(line)});
        QVERIFY(xterm.waitForStarted());
        const QString window = waitForWindow(QStringLiteral("Verlaufsziel"));
        QVERIFY2(!window.isEmpty(), "the xterm never showed");
        QVERIFY(focus(window));
        // The clipboard window, the copy at its top; Return pastes it into
        // the window before.
        const QStringList before = X11Tools::programWindows();
        QProcess cli;
        cli.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("clipboard")});
        QVERIFY(cli.waitForFinished(5000) && cli.exitCode() == 0);
        const QString history = X11Tools::newProgramWindow(before);
        QVERIFY2(!history.isEmpty(), "no clipboard window");
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == history; }));
        QVERIFY(X11Tools::keyboardWith(history));
        X11Tools::keepShotAtRest(X11Tools::screenRect(history), "typing-clipboard-window.png");
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == window; }));
        QVERIFY2(X11Tools::waitFor([&] { return inkWidth(X11Tools::grabScreen(X11Tools::screenRect(window))) > 80; }, patience),
                 "the entry never showed on the terminal's line");
        X11Tools::keepShot(X11Tools::screenRect(window), "typing-xterm-from-clipboard.png");
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readAll(line)), QStringLiteral("Aus dem Verlauf"), patience);
        X11Tools::endAll({&xterm, &copy});
    }

    void ctrlAltTypesWhatWasHeard()
    {
        clearTarget();
        holdWhileSpeaking(QStringLiteral("ctrl+alt"));
        QTRY_COMPARE_WITH_TIMEOUT(typed(), spoken, patience);
        QVERIFY(tasks().isEmpty());
    }

    void ctrlSuperRunsItAsACommand()
    {
        clearTarget();
        holdWhileSpeaking(QStringLiteral("ctrl+super"));
        QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), 1, patience);
        QCOMPARE(tasks().at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Milch kaufen"));
        QVERIFY(typed().isEmpty());
    }
};

QTEST_MAIN(TstTypingX11)
#include "tst_typing_x11.moc"

// Scrolling capture in the real program on its own X server, driven from
// outside: the screenshots pane's button clicked, then a long window of
// this test's brought to the front; the program pages it down with its own
// key presses and stitches one PNG of the whole page.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

using X11Tools::clickAt;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;

constexpr int kRowHeight = 24;
constexpr int kRows = 160;
const QColor kToolbar(30, 30, 30);
const QColor kFooter(200, 50, 50);

/// Row n's colour: unique for every row of the page.
QColor rowColour(int n) { return QColor((n * 7) % 256, 60 + n / 37 * 20, 200); }

std::optional<int> rowOf(const QColor& c)
{
    for (int n = 0; n < kRows; ++n) {
        if (rowColour(n) == c)
            return n;
    }
    return std::nullopt;
}

/// Numbered rows of their own colour; the row's number stands in it too.
class Page final : public QWidget {
public:
    Page() { setFixedSize(360, kRows * kRowHeight); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const int first = event->rect().top() / kRowHeight;
        const int last = qMin(kRows - 1, event->rect().bottom() / kRowHeight);
        for (int n = first; n <= last; ++n) {
            const QRect row(0, n * kRowHeight, width(), kRowHeight);
            p.fillRect(row, rowColour(n));
            p.setPen(Qt::white);
            p.drawText(row.adjusted(60, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Zeile %1").arg(n + 1));
        }
    }
};

/// A window with a toolbar and a status line that stay put over a long page
/// that Page Down moves (no scroll bar, whose thumb would move too).
class LongWindow final : public QWidget {
public:
    QScrollArea* area;

    LongWindow()
    {
        setWindowTitle(QStringLiteral("Lange Liste"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* toolbar = new QWidget;
        toolbar->setFixedHeight(40);
        toolbar->setAutoFillBackground(true);
        toolbar->setPalette(QPalette(kToolbar));
        area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(new Page);
        area->setFocusPolicy(Qt::StrongFocus);
        auto* footer = new QWidget;
        footer->setFixedHeight(20);
        footer->setAutoFillBackground(true);
        footer->setPalette(QPalette(kFooter));
        layout->addWidget(toolbar);
        layout->addWidget(area);
        layout->addWidget(footer);
    }
};

// The pager's text: numbered lines of prose, none like another.
constexpr int kLines = 260;
// A terminal of 40 rows: the pager pages by 39 lines and ends on a step of
// 26, seven strips in all.
constexpr int kTerminalRows = 40;

QByteArray pagerText()
{
    static const char* const who[] = {"Die Gemeinde", "Der Förster", "Eine Lehrerin", "Der Bäcker am Platz", "Zwei Wanderer",
                                      "Die Fähre", "Der Gemeinderat", "Ein Kind aus dem Dorf", "Die Musikgesellschaft"};
    static const char* const what[] = {"prüft die Brücke über den Bach", "zählt die Bäume am Waldrand",
                                       "liest den Bericht vom Frühjahr", "wartet auf den Zug nach Chur",
                                       "repariert das Dach der Scheune", "schreibt an die Zeitung",
                                       "sucht den Schlüssel zum Archiv", "misst den Pegel des Sees"};
    static const char* const when[] = {"am Morgen", "nach dem Regen", "vor dem Markt", "im Herbst", "um halb drei",
                                       "bei Nebel", "seit Jahren", "ohne Eile", "trotz Wind", "am Abend", "zum ersten Mal"};
    QByteArray text;
    for (int n = 1; n <= kLines; ++n) {
        text += QStringLiteral("%1 %2 %3 %4.\n")
                    .arg(n, 3, 10, QLatin1Char('0'))
                    .arg(QString::fromUtf8(who[n % 9]), QString::fromUtf8(what[(n / 9) % 8]), QString::fromUtf8(when[n % 11]))
                    .toUtf8();
    }
    return text;
}

/// The line numbers that a picture of terminal rows (`cell` a character's
/// size) shows in its first three columns, by the digits' pixels as the
/// first ten rows show them (lines 1 to 10); 0 for a row whose first
/// columns are no number.
QList<int> numbersOf(const QImage& picture, QSize cell)
{
    const auto glyph = [&](int row, int column) {
        return picture.copy(column * cell.width(), row * cell.height(), cell.width(), cell.height());
    };
    QList<QImage> digits(10);
    for (int row = 0; row < 10; ++row)
        digits[(row + 1) % 10] = glyph(row, 2);
    QList<int> numbers;
    for (int row = 0; row < picture.height() / cell.height(); ++row) {
        int n = 0;
        for (int column = 0; column < 3 && n >= 0; ++column) {
            const qsizetype d = digits.indexOf(glyph(row, column));
            n = d < 0 ? -1 : n * 10 + int(d);
        }
        numbers.append(qMax(0, n));
    }
    return numbers;
}

} // namespace

class TstScrollingCaptureX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QProcessEnvironment m_env;
    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }

    /// Where the pane's scrolling capture button lies in the settings
    /// window, from the window's own layout at its first size.
    static QPoint buttonSpot()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::screenshots, {Module::screenshots});
        return layout.centreOf(layout.withText(QStringLiteral("Aktives Fenster scrollend aufnehmen")));
    }

    /// The settings window on the screenshots page, opened from the tray
    /// when it is not open yet; empty when it does not show.
    QString settingsWindow()
    {
        QString settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Bildschirmfotos"))).value(0);
        if (!settings.isEmpty() || !m_session.pick(2))
            return settings;
        waitFor([&] { return !(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Bildschirmfotos"))).value(0)).isEmpty(); });
        // Its button is clicked where its layout puts it once the window has
        // come to rest.
        if (!settings.isEmpty()) {
            const QRect frame = screenRect(settings);
            X11Tools::settled([&frame] { return X11Tools::grabScreen(frame); });
        }
        return settings;
    }

    /// Clicks the scrolling capture's button; true once the window shows
    /// that the capture runs (it waits for the window to capture).
    static bool startCapture(const QString& settings)
    {
        const QRect frame = screenRect(settings);
        const QImage before = X11Tools::settled([&frame] { return X11Tools::grabScreen(frame); });
        clickAt(frame.topLeft() + buttonSpot());
        return waitFor([&] { return X11Tools::grabScreen(frame) != before; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xwininfo", "trayer"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(tool))));
        }
        QVERIFY(QDir().mkpath(saveFolder()));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        m_env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("screenshots"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.sync();
        }
        QVERIFY(m_session.startTray());
    }

    // Each case in a program of its own: its settings window at its first
    // place and scroll.
    void init() { QVERIFY(m_session.startProgram(m_env)); }
    void cleanup() { X11Tools::endAll({&m_session.app}); }

    void cleanupTestCase() { m_session.end(); }

    void longWindowComesBackWholeToolbarOnceEachRowOnce()
    {
        const QPoint spot = buttonSpot();
        QVERIFY(!spot.isNull());
        const QString settings = settingsWindow();
        QVERIFY(!settings.isEmpty());
        const QRect frame = screenRect(settings);
        QVERIFY2(frame.height() > spot.y(), "the button lies below the window's first view");

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        LongWindow window;
        // A view of 22 whole rows: 40 + 22 × 24 + 20.
        window.setGeometry(screen.right() - 420, 60, 360, 588);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience));
        // The program waits for the window to be captured to come forward,
        // as the user brings it (over the settings window), the keyboard
        // focus in its page.
        QVERIFY2(startCapture(settings), "the settings window does not show the capture running");
        QVERIFY(X11Tools::activate(QString::number(window.winId())));
        clickAt(window.geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(window.area->hasFocus(), patience);

        QStringList found;
        QTRY_VERIFY_WITH_TIMEOUT(!(found = QDir(saveFolder()).entryList({QStringLiteral("* scroll.png")}, QDir::Files)).isEmpty(),
                                 patience);
        const QImage stitched(QDir(saveFolder()).filePath(found.constFirst()));
        QVERIFY(stitched.height() > screen.height());
        QCOMPARE(stitched.width(), window.width());

        // Down one column away from the text: the toolbar once at the top,
        // then rows 0, 1, 2 … each whole and once, the status line once at
        // the bottom.
        QList<std::pair<QColor, int>> bands;
        for (int y = 0; y < stitched.height(); ++y) {
            const QColor c(stitched.pixel(4, y));
            if (!bands.isEmpty() && bands.constLast().first == c)
                ++bands.last().second;
            else
                bands.append({c, 1});
        }
        QVERIFY(bands.size() > 3);
        QCOMPARE(bands.constFirst(), (std::pair<QColor, int>{kToolbar, 40}));
        QCOMPARE(bands.constLast(), (std::pair<QColor, int>{kFooter, 20}));
        for (qsizetype i = 1; i + 1 < bands.size(); ++i) {
            const std::optional<int> row = rowOf(bands.at(i).first);
            QVERIFY2(row && *row == int(i - 1), qPrintable(QStringLiteral("band %1 is row %2").arg(i).arg(row.value_or(-1))));
            // The last row shown may be cut by the status line.
            if (i + 2 < bands.size())
                QCOMPARE(bands.at(i).second, kRowHeight);
        }
        QVERIFY(bands.size() - 2 > (screen.height() / kRowHeight));
    }

    // A real terminal with a real pager: the capture pages it with its own
    // Page Down presses to the end of the text, the last step shorter than
    // a page, and every line stands once, whole and in order, with no prompt
    // of the pager between the pages: in a terminal of whole cells and in
    // one with xterm's ordinary inner border around them.
    void pagerInTerminalComesBackLineByLine_data()
    {
        QTest::addColumn<int>("border");
        QTest::newRow("whole cells") << 0;
        QTest::newRow("inner border") << 2;
    }
    void pagerInTerminalComesBackLineByLine()
    {
        QFETCH(int, border);
        for (const char* tool : {"xterm", "less"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(tool))));
        }
        const QString textPath = m_data.filePath(QStringLiteral("bericht.txt"));
        {
            QFile file(textPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pagerText());
        }
        const QStringList before = QDir(saveFolder()).entryList({QStringLiteral("* scroll.png")}, QDir::Files);

        QProcess terminal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LESS", "LESSOPEN", "LESSCLOSE", "LESSKEYIN", "LESSKEY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LESSHISTFILE"), QStringLiteral("-"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        terminal.setProcessEnvironment(env);
        // The cursor steady; the inner border as asked.
        terminal.start(QStringLiteral("xterm"),
                       {QStringLiteral("-geometry"), QStringLiteral("80x%1+300+40").arg(kTerminalRows), QStringLiteral("-b"),
                        QString::number(border), QStringLiteral("-T"), QStringLiteral("Bericht im Pager"), QStringLiteral("-xrm"),
                        QStringLiteral("*cursorBlink: false"), QStringLiteral("-e"), QStringLiteral("less"), QStringLiteral("--"),
                        textPath});
        QVERIFY(terminal.waitForStarted());
        QString xterm;
        QTRY_VERIFY_WITH_TIMEOUT(!(xterm = windowsNamed(QStringLiteral("Bericht im Pager")).value(0)).isEmpty(), patience);
        QRect area;
        // The pager has drawn its first page once the terminal shows more than
        // its background.
        QVERIFY(waitFor([&] {
            area = screenRect(xterm);
            const QImage shown = X11Tools::grabScreen(area);
            for (int y = 0; y < shown.height(); y += 3) {
                for (int x = 0; x < shown.width(); x += 3) {
                    if (shown.pixel(x, y) != shown.pixel(0, 0))
                        return true;
                }
            }
            return false;
        }));
        QCOMPARE((area.width() - 2 * border) % 80, 0);
        QCOMPARE((area.height() - 2 * border) % kTerminalRows, 0);
        const QSize cell((area.width() - 2 * border) / 80, (area.height() - 2 * border) / kTerminalRows);

        const QString settings = settingsWindow();
        QVERIFY(!settings.isEmpty());
        QVERIFY(X11Tools::activate(settings));
        QVERIFY2(startCapture(settings), "the settings window does not show the capture running");
        QVERIFY(X11Tools::activate(xterm));

        QStringList made;
        const bool saved = waitFor([&] {
            made = QDir(saveFolder()).entryList({QStringLiteral("* scroll.png")}, QDir::Files);
            for (const QString& name : std::as_const(before))
                made.removeAll(name);
            return !made.isEmpty();
        }, 3 * patience);
        if (!saved)
            X11Tools::keepShot(QGuiApplication::primaryScreen()->geometry(), "pager-capture-unsaved.png");
        QVERIFY(saved);
        const QImage whole = QImage(QDir(saveFolder()).filePath(made.constFirst())).convertToFormat(QImage::Format_RGB32);
        X11Tools::endAll({&terminal});
        if (const QString shots = qEnvironmentVariable("QUELLIX_SCREENSHOTS"); !shots.isEmpty())
            whole.save(QDir(shots).filePath(QStringLiteral("pager-capture-border-%1.png").arg(border)));
        QCOMPARE(whole.width(), area.width());
        // Every line once and none of the pager's prompts, not even its last
        // ("(END)"); the border once above and once below.
        QCOMPARE(whole.height(), kLines * cell.height() + 2 * border);
        const QImage stitched = whole.copy(border, border, whole.width() - 2 * border, whole.height() - 2 * border);
        QList<int> expected;
        for (int n = 1; n <= kLines; ++n)
            expected.append(n);
        QCOMPARE(numbersOf(stitched, cell), expected);
        // Each row of text whole, no row standing twice.
        QSet<QByteArray> rows;
        for (int row = 0; row < kLines; ++row) {
            const QImage strip = stitched.copy(0, row * cell.height(), stitched.width(), cell.height());
            rows.insert(QByteArray(reinterpret_cast<const char*>(strip.constBits()), strip.sizeInBytes()));
        }
        QCOMPARE(rows.size(), kLines);
    }
};

QTEST_MAIN(TstScrollingCaptureX11)
#include "tst_scrolling_capture_x11.moc"

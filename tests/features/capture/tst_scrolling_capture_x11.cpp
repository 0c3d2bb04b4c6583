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
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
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

} // namespace

class TstScrollingCaptureX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }

    /// Where the pane's scrolling capture button lies in the settings
    /// window, from the window's own layout at its first size.
    static QPoint buttonSpot()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::screenshots, {Module::screenshots});
        return layout.centreOf(layout.withText(QStringLiteral("Aktives Fenster scrollend aufnehmen")));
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("screenshots"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void longWindowComesBackWholeToolbarOnceEachRowOnce()
    {
        const QPoint spot = buttonSpot();
        QVERIFY(!spot.isNull());
        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(QStringLiteral("Bildschirmfotos")).value(0)).isEmpty(), patience);
        QTest::qWait(300);
        const QRect frame = screenRect(settings);
        QVERIFY2(frame.height() > spot.y(), "the button lies below the window's first view");

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        LongWindow window;
        // A view of 22 whole rows: 40 + 22 × 24 + 20.
        window.setGeometry(screen.right() - 420, 60, 360, 588);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clickAt(frame.topLeft() + spot);
        // The program waits for the window to be captured to come forward,
        // as the user brings it (over the settings window), the keyboard
        // focus in its page.
        QTest::qWait(300);
        X11Tools::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId())});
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
};

QTEST_MAIN(TstScrollingCaptureX11)
#include "tst_scrolling_capture_x11.moc"

// A download in the real program on its own X server, started from outside
// as a user starts one: the link copied, the island opened on its download
// page, "Laden" clicked where it shows; yt-dlp is a scripted stand-in found
// through PATH.

#include "features/island/island_on_screen.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;

namespace {

/// The accent: the one strong colour of the page (its text is grey).
bool accent(const QColor& c)
{
    return c.hsvSaturation() > 100 && c.value() > 120;
}

/// The largest connected patch of the accent: the filled "Laden" pill
/// (the chosen chip's outline and the accent text are thin).
QRect filledBlock(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QList<bool> seen(w * h, false);
    QRect best;
    int bestCount = 0;
    for (int start = 0; start < w * h; ++start) {
        if (seen[start] || !accent(image.pixelColor(start % w, start / w)))
            continue;
        QList<int> stack{start};
        seen[start] = true;
        QRect patch;
        int count = 0;
        while (!stack.isEmpty()) {
            const int at = stack.takeLast();
            const int x = at % w;
            const int y = at / w;
            patch |= QRect(x, y, 1, 1);
            ++count;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !accent(image.pixelColor(nx, ny)))
                    continue;
                seen[ny * w + nx] = true;
                stack.append(ny * w + nx);
            }
        }
        if (count > bestCount) {
            bestCount = count;
            best = patch;
        }
    }
    return best;
}

} // namespace

class TstDownloadsX11 final : public QObject {
    Q_OBJECT

    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    QImage grab(const QRect& r) const
    {
        return X11Tools::grabScreen(r);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        m_screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(QDir().mkpath(saveFolder()));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("downloads")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            // The download page comes first, so Ctrl+1 shows it.
            suite.set(QStringLiteral("island.navigation"), QByteArray(R"({"order":["downloads"],"hidden":[]})"));
            suite.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("PATH"), QStringLiteral(QUELLIX_TEST_DATA "/downloads/bin:") + env.value(QStringLiteral("PATH")));
        QVERIFY(X11Tools::startQuellix(m_app, env));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void copiedLinkLandsInTheSaveFolder()
    {
        Backdrop backdrop;
        backdrop.setGeometry(m_screen);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        QGuiApplication::clipboard()->setText(QStringLiteral("https://vimeo.com/video"));
        pointTo(m_screen.center().x(), m_screen.bottom() - 50);

        QProcess cli;
        cli.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("island")});
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitCode(), 0);
        // The page key once the open island has the keyboard.
        QVERIFY(X11Tools::waitFor(X11Tools::programHasKeyboard));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+1")});

        // The page took the copied link; "Laden" is the accent-filled pill.
        const QRect island(m_screen.center().x() - 400, m_screen.top(), 800, 320);
        QImage page;
        QRect load;
        const bool found = QTest::qWaitFor(
            [&] {
                page = settled([&] { return grab(island); });
                load = filledBlock(page);
                return load.width() > 30 && load.height() > 10;
            },
            8000);
        keep(page, "download_page_filled.png");
        QVERIFY(found);
        clickAt(island.topLeft() + load.center());

        const QString file = QDir(saveFolder()).filePath(QStringLiteral("Ein Film.mp4"));
        const bool landed = QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 10000);
        keep(settled([&] { return grab(island); }), "download_page_loading.png");
        QVERIFY(landed);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Inhalt von https://vimeo.com/video"));
        // Only the finished file is left: the run's own folder is gone.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(saveFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                                  QStringList{QStringLiteral("Ein Film.mp4")}, patience);
        keep(settled([&] { return grab(island); }), "download_page_done.png");
    }
};

QTEST_MAIN(TstDownloadsX11)
#include "tst_downloads_x11.moc"

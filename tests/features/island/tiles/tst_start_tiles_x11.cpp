// The start page's weather and clock on the real program: the city's
// weather from a local forecast server with its curve of the coming hours,
// the notice when that server fails, and the clock with and without its
// watch face; and the coding agent's tile while no agent runs.

#include "../island_on_screen.h"
#include "full_disk.h"
#include "kit/tile_kind.h"
#include "support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace IslandOnScreen;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(QUELLIX_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Light pixels (text, hands) in a part of a picture.
int lightIn(const QImage& image, const QRect& area)
{
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
    return light;
}

} // namespace

class TstStartTilesX11 final : public QObject, private TilePages {
    Q_OBJECT
    LocalHttpServer server;
    std::unique_ptr<Program> program;

    /// The program with the weather of Zürich and the clock, the two cards
    /// of the first page, left to right (or other tiles, on page `page`).
    QList<QRect> start(bool watchFace, const TileSet& tiles = TileSet{TileKind::weather, TileKind::clock}, int page = 1)
    {
        program = std::make_unique<Program>();
        program->env.insert(QStringLiteral("APP_OPEN_METEO_URL"), server.base().toString());
        if (!startWithTiles(*program, Tiles::rawValues(tiles),
                            {{QStringLiteral("weather.city"), QStringLiteral("Zürich")},
                             {QStringLiteral("island.clockAnalog"), watchFace}}))
            return {};
        return openPage(page);
    }

    /// The agent tile's "Verbinden", the accent pill (the link "Panel" is
    /// accent text, much lower), in the tile's picture.
    std::optional<QRect> connectButton(const QRect& tile) const
    {
        for (const QRect& r : accentAreas(grab().copy(tile)))
            if (r.height() >= 18 && r.width() > 2 * r.height())
                return r;
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        server.set(QStringLiteral("/v1/search"), {200, fixture(QStringLiteral("weather/search_zurich.json"))});
        server.set(QStringLiteral("/v1/forecast"), {200, fixture(QStringLiteral("weather/forecast_zurich.json"))});
    }
    void cleanup() { program.reset(); }

    void weatherWithItsCurveAndTheClock()
    {
        const QList<QRect> shown = start(false);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect weather = shown.at(0);
        const QRect clock = shown.at(1);
        // The curve of the coming hours is drawn in the accent colour once
        // the forecast is in.
        QVERIFY2(waitFor([&] { return !accentAreas(grab().copy(weather)).isEmpty(); }, patience), "no weather curve");
        QVERIFY(server.requests.join().contains("/v1/forecast"));
        const QImage page = settled([this] { return grab(); });
        reference(page.copy(weather), "weather.png");
        reference(page.copy(clock), "clock.png");
        // Without the watch the time starts at the card's left.
        QVERIFY(lightIn(page, QRect(clock.left(), clock.top(), 60, 60)) > 80);
    }

    void weatherNoticeAndTheWatchFace()
    {
        server.set(QStringLiteral("/v1/forecast"), {500, QByteArrayLiteral("{}")});
        const QList<QRect> shown = start(true);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect weather = shown.at(0);
        const QRect clock = shown.at(1);
        QVERIFY(waitFor([&] { return server.requests.join().contains("/v1/forecast"); }, patience));
        const QImage page = settled([this] { return grab(); });
        // No curve, the notice's text instead.
        QVERIFY(accentAreas(page.copy(weather)).isEmpty());
        QVERIFY(lightIn(page, weather) > 40);
        reference(page.copy(weather), "weather_error.png");
        reference(page.copy(clock), "clock_watch.png");
        // The watch stands where the time began; only its hands are light.
        QVERIFY(lightIn(page, QRect(clock.left(), clock.top(), 60, 60)) < 80);
    }

    void agentTileConnectsAndShowsTheSession()
    {
        // The agent's settings file, where the test's environment puts it.
        const QString settings = qEnvironmentVariable("APP_CLAUDE_SETTINGS",
                                                      QDir::home().filePath(QStringLiteral(".claude/settings.json")));
        QFile::remove(settings);
        // Its page "KI" follows the start page.
        const QList<QRect> shown = start(false, TileSet{TileKind::agent}, 2);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect tile = shown.at(0);
        // Not connected yet: "Verbinden", the accent pill.
        const auto button = [&] { return connectButton(tile); };
        QVERIFY(waitFor([&] { return button().has_value(); }, patience));
        reference(settled([this] { return grab(); }).copy(tile), "agent_connect.png");
        clickAt(onScreen(button()->center() + tile.topLeft()));
        // The pill looks pressed, and so no longer like the accent pill, as
        // soon as the press is drawn; the click acts at the release. The
        // settings file, written whole by a rename, is what shows it acted.
        QVERIFY(waitFor([&] { return QFile::exists(settings); }, patience));
        QVERIFY(waitFor([&] { return !button(); }, patience));
        QFile written(settings);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("--hook"));
        const QImage waiting = settled([this] { return grab(); });
        reference(waiting.copy(tile), "agent_waiting.png");

        // The agent starts working in a project: the tile names it.
        for (const QByteArray& event :
             {QByteArrayLiteral(R"({"session_id":"e2e-1","cwd":"/home/anna/shop","hook_event_name":"UserPromptSubmit","prompt":"Baue den Warenkorb"})"),
              QByteArrayLiteral(R"({"session_id":"e2e-1","cwd":"/home/anna/shop","hook_event_name":"PreToolUse","tool_name":"Read","tool_input":{"file_path":"/home/anna/shop/cart.ts"}})")}) {
            QProcess hook;
            hook.setProcessEnvironment(program->env);
            hook.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
            QVERIFY(hook.waitForStarted());
            hook.write(event);
            hook.closeWriteChannel();
            QVERIFY(hook.waitForFinished(10'000));
        }
        // The project's name in bold white below the header, where the
        // waiting tile has nothing.
        const QRect title(tile.left(), tile.top() + 26, tile.width() / 2, 16);
        QCOMPARE(lightIn(waiting, title), 0);
        QVERIFY2(waitFor([&] { return lightIn(grab(), title) > 20; }, patience), "no session on the tile");
        reference(settled([this] { return grab(); }).copy(tile), "agent_session.png");
    }

    void agentTileOnAFullDiskSaysWhy()
    {
        // «Verbinden» with the agent's folder on a full disk (connected
        // once before, so its backup is there): the user's file stays byte
        // for byte and the tile says why, where the button was pressed.
        QUELLIX_RUN_ON_FULL_DISK(512);
        const QString folder = FullDisk::folder() + QStringLiteral("/claude");
        QVERIFY(QDir().mkpath(folder));
        const QString settings = folder + QStringLiteral("/settings.json");
        const QByteArray users = "{\n  \"model\": \"opus\",\n  \"permissions\": {\"allow\": [\"Bash(ls:*)\"]}\n}\n";
        for (const QString& name : QStringList{settings, settings + QStringLiteral(".quellix-backup")}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(users) == users.size());
        }
        program = std::make_unique<Program>();
        program->env.insert(QStringLiteral("APP_CLAUDE_SETTINGS"), settings);
        QVERIFY(startWithTiles(*program, Tiles::rawValues(TileSet{TileKind::agent})));
        const QList<QRect> shown = openPage(2);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect tile = shown.at(0);
        const auto button = [&] { return connectButton(tile); };
        // Coloured text between the header and the button: the offer there
        // is grey, a failure warm.
        const auto warmText = [&] {
            const auto pill = button();
            if (!pill)
                return 0;
            const QImage picture = grab().copy(tile);
            int n = 0;
            for (int y = 26; y < pill->top() - 2; ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c(picture.pixel(x, y));
                    n += c.hsvSaturationF() > 0.4 && c.valueF() > 0.4;
                }
            return n;
        };
        QVERIFY(waitFor([&] { return button().has_value(); }, patience));
        QCOMPARE(warmText(), 0);
        QVERIFY(FullDisk::fill(FullDisk::folder()));
        clickAt(onScreen(button()->center() + tile.topLeft()));
        // Off the button, which looks otherwise under the pointer.
        pointTo(onScreen(tile.bottomRight() - QPoint(12, 12)));
        QVERIFY2(waitFor([&] { return warmText() > 40; }, patience), "the tile does not say why");
        reference(settled([this] { return grab(); }).copy(tile), "agent_connect_failed.png");
        // Still to connect, and the file as the user wrote it.
        QVERIFY(button().has_value());
        QFile after(settings);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), users);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("settings.json"), QStringLiteral("settings.json.quellix-backup")}));
    }
};

QTEST_MAIN(TstStartTilesX11)
#include "tst_start_tiles_x11.moc"

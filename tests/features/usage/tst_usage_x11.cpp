// The real program on its own X server, with a home folder holding the coding
// agents' logs: the island's usage tile shows the week's figures, and the
// agent window lists a session that real hook calls reported.

#include "features/island/island_on_screen.h"
#include "kit/tile_kind.h"
#include "kit/token_usage.h"
#include "ui/type_style.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

using namespace IslandOnScreen;

namespace {

/// Copies the fixture tree with every file modified now, inside the window.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + e.fileName();
        if (e.isDir() ? !copyTree(e.filePath(), target) : !QFile::copy(e.filePath(), target))
            return false;
        if (e.isFile()) {
            QFile f(target);
            if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
                return false;
        }
    }
    return true;
}

QList<double> luminance(const QImage& image)
{
    QList<double> out(qsizetype(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out[qsizetype(y) * image.width() + x] = qGray(image.pixel(x, y));
    return out;
}

// clang knows no per-function optimisation level.
#if defined(__clang__)
#define QUELLIX_OPTIMISED
#else
#define QUELLIX_OPTIMISED __attribute__((optimize("O2")))
#endif

/// How well the text, drawn in the font, matches some place of the picture:
/// the best normalised correlation of their brightness (1 is a perfect match,
/// whatever the colours). Optimised even in debug builds: it compares every
/// place of the picture.
QUELLIX_OPTIMISED double textMatch(const QImage& picture, const QString& text, const QFont& font, bool darkOnLight = false,
                                   QPoint* where = nullptr)
{
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 2, metrics.height());
    QImage stamp(size, QImage::Format_RGB32);
    // Text is smoothed differently dark on light than light on dark.
    stamp.fill(darkOnLight ? Qt::white : Qt::black);
    {
        QPainter p(&stamp);
        p.setFont(font);
        p.setPen(darkOnLight ? Qt::black : Qt::white);
        p.drawText(QRect(QPoint(1, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
    }
    const QList<double> t = luminance(stamp);
    double tMean = 0;
    for (double v : t)
        tMean += v;
    tMean /= double(t.size());
    double tVar = 0;
    for (double v : t)
        tVar += (v - tMean) * (v - tMean);
    // Σ(t − t̄) is 0, so the cross term needs only the picture's values; its
    // sums over each place come from summed-area tables.
    QList<double> centred(t.size());
    for (qsizetype k = 0; k < t.size(); ++k)
        centred[k] = t[k] - tMean;
    const QList<double> hay = luminance(picture);
    const int w = picture.width(), h = picture.height();
    QList<double> sum(qsizetype(w + 1) * (h + 1), 0), squares(qsizetype(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v = hay[qsizetype(y) * w + x];
            const qsizetype at = qsizetype(y + 1) * (w + 1) + x + 1, up = qsizetype(y) * (w + 1) + x + 1;
            sum[at] = v + sum[at - 1] + sum[up] - sum[up - 1];
            squares[at] = v * v + squares[at - 1] + squares[up] - squares[up - 1];
        }
    }
    const auto box = [&](const QList<double>& table, int x, int y) {
        const int x1 = x + size.width(), y1 = y + size.height();
        return table[qsizetype(y1) * (w + 1) + x1] - table[qsizetype(y) * (w + 1) + x1] - table[qsizetype(y1) * (w + 1) + x]
            + table[qsizetype(y) * (w + 1) + x];
    };
    const double n = double(t.size());
    double best = 0;
    for (int y = 0; y + size.height() <= h; ++y) {
        for (int x = 0; x + size.width() <= w; ++x) {
            const double s = box(sum, x, y);
            const double var = box(squares, x, y) - s * s / n;
            if (var <= 1)
                continue;
            double cross = 0;
            for (int j = 0; j < size.height(); ++j) {
                const double* row = hay.constData() + qsizetype(y + j) * w + x;
                const double* stampRow = centred.constData() + qsizetype(j) * size.width();
                for (int i = 0; i < size.width(); ++i)
                    cross += row[i] * stampRow[i];
            }
            const double score = std::fabs(cross) / std::sqrt(var * tVar);
            if (score > best) {
                best = score;
                if (where)
                    *where = QPoint(x + size.width() / 2, y + size.height() / 2);
            }
        }
    }
    return best;
}

} // namespace

class TstUsageX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    QRect agentWindow;

    static QFont bold()
    {
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }

    /// Finds a text in the agent window's picture and clicks its middle.
    bool clickText(const QString& text)
    {
        QPoint at;
        const QImage shot = settled([&] { return grab(agentWindow); });
        if (textMatch(shot, text, QApplication::font(), true, &at) < 0.75)
            return false;
        clickAt(agentWindow.topLeft() + at);
        return true;
    }

    QImage grab(const QRect& area) const
    {
        return X11Tools::grabScreen(area);
    }
    QRect islandArea() const { return {screen.center().x() - 372, 0, 744, 260}; }
    bool openShown() const { return X11Tools::panelCovers(grab(islandArea()), QPoint(372, 150)); }
    bool hookCall(const char* fixture)
    {
        QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + QLatin1String(fixture) + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QProcess hook;
        hook.setProcessEnvironment(program.env);
        hook.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
        if (!hook.waitForStarted())
            return false;
        hook.write(file.readAll());
        hook.closeWriteChannel();
        return hook.waitForFinished(10000) && hook.exitCode() == 0;
    }

    void openOver(Backdrop& backdrop) { QVERIFY(IslandOnScreen::openOver(backdrop, screen, [this] { return openShown(); })); }

    /// Turns the open island's pages from the first on until one shows the
    /// text; the best match and that page's picture.
    double pageShowing(const QString& text, const QFont& font, QImage* page)
    {
        for (int i = 0; i < 4; ++i) {
            xdotool({QStringLiteral("key"), QStringLiteral("Left")});
            QTest::qWait(200);
        }
        double score = 0;
        for (int i = 0; i < 6 && score < 0.9; ++i) {
            QTest::qWait(400);
            *page = settled([this] { return grab(islandArea()); });
            score = textMatch(*page, text, font);
            if (score < 0.9)
                xdotool({QStringLiteral("key"), QStringLiteral("Right")});
        }
        return score;
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        screen = QGuiApplication::primaryScreen()->geometry();
        const QString home = program.data.filePath(QStringLiteral("home"));
        QVERIFY(copyTree(QStringLiteral(QUELLIX_TEST_DATA "/usage/home"), home));
        program.env.insert(QStringLiteral("HOME"), home);
        program.env.remove(QStringLiteral("CODEX_HOME"));
        program.env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("tiles.on"), Tiles::rawValues(TileSet{TileKind::usage}));
            suite.sync();
        }
        QVERIFY(program.start());
    }
    void cleanupTestCase() { program.stop(); }

    void tileShowsTheWeeksTokens()
    {
        Backdrop backdrop;
        openOver(backdrop);
        if (QTest::currentTestFailed())
            return;
        // The fixtures give Claude's Sonnet 3,365 tokens in the week: its
        // streamed, re-logged and forked copies of one message count once
        // (4,715 if they did not).
        const QString figure = TokenUsage::format(3365);
        const QString doubled = TokenUsage::format(4715);
        const QFont font = TypeStyle::islandMicroNumber();
        QImage page;
        const double score = pageShowing(figure, font, &page);
        keep(page, "usage_tile.png");
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            page.save(QStringLiteral(QUELLIX_TEST_DATA "/usage/island_usage_tile.png"));
        QVERIFY2(score >= 0.9, qPrintable(QStringLiteral("best match %1").arg(score)));
        QVERIFY(textMatch(page, doubled, font) < score);
        pointTo(screen.center().x(), 800);
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
    }

    void tileFollowsTheAgentsStop()
    {
        Backdrop backdrop;
        openOver(backdrop);
        if (QTest::currentTestFailed())
            return;
        const QFont font = TypeStyle::islandMicroNumber();
        QImage page;
        QVERIFY(pageShowing(TokenUsage::format(3365), font, &page) >= 0.9);

        // The session's last turn wrote 150,000 more tokens; its Stop event
        // follows. The island stays open: no rescan on opening helps.
        QFile log(program.data.filePath(QStringLiteral("home/.claude/projects/-work-demo/7d3e1c2a-session.jsonl")));
        QVERIFY(log.open(QIODevice::Append));
        const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        log.write(QStringLiteral(R"({"parentUuid":"a3","isSidechain":false,"userType":"external","cwd":"/work/demo","sessionId":"7d3e1c2a",)"
                                 R"("version":"2.0.14","message":{"id":"msg_01Z","type":"message","role":"assistant",)"
                                 R"("model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"Fertig."}],"stop_reason":"end_turn",)"
                                 R"("usage":{"input_tokens":150000,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":0,)"
                                 R"("service_tier":"standard"}},"requestId":"req_9","type":"assistant","uuid":"a9","timestamp":"%1"})"
                                 "\n")
                      .arg(stamp)
                      .toUtf8());
        log.close();
        QVERIFY(hookCall("stop"));
        const QString figure = TokenUsage::format(153365);
        double score = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         page = settled([this] { return grab(islandArea()); });
                         score = textMatch(page, figure, font);
                         return score >= 0.9;
                     },
                     10000),
                 qPrintable(QStringLiteral("%1 never showed, best match %2").arg(figure).arg(score)));
        keep(page, "usage_tile_after_stop.png");
        pointTo(screen.center().x(), 800);
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
    }

    void agentWindowListsTheSessionsPrompt()
    {
        QVERIFY(hookCall("user_prompt_submit"));
        QVERIFY(hookCall("post_edit"));
        // The island's context menu starts with the agent's entries.
        pointTo(screen.center().x(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(openShown(), patience);
        pointTo(screen.center().x(), 18);
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QVERIFY(X11Tools::keyboardTaken());
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QString window;
        QVERIFY(QTest::qWaitFor(
            [&] {
                window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), QStringLiteral("^Claude Code$")})
                             .trimmed();
                return !window.isEmpty();
            }, patience));
        window = window.section(u'\n', 0, 0);
        // The window's content on the screen (xdotool's geometry includes the frame's offset).
        const QRect area = X11Tools::screenRect(window);
        agentWindow = area;
        QVERIFY(area.width() >= 820);
        // A part of the prompt that no line break can split.
        const QString prompt = QStringLiteral("schlägt fehl,");
        QImage shot;
        double score = 0;
        [[maybe_unused]] const bool seen = QTest::qWaitFor(
            [&] {
                shot = settled([&] { return grab(area); });
                const QImage top = shot.copy(0, 0, std::min(shot.width(), 700), std::min(shot.height(), 300));
                score = textMatch(top, prompt, QApplication::font(), true);
                return score >= 0.75;
            },
            10000);
        keep(shot, "agent_window.png");
        const QImage top = shot.copy(0, 0, std::min(shot.width(), 700), std::min(shot.height(), 300));
        const double other = textMatch(top, QStringLiteral("bleibt heil,"), QApplication::font(), true);
        // The window's labels sit at other fractions of a pixel than the
        // drawn sample, so a shown text matches less closely than on the
        // island; a text that is not there scores far below it.
        QVERIFY2(score >= 0.75 && other < score - 0.2,
                 qPrintable(QStringLiteral("best match %1, absent text %2").arg(score).arg(other)));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            shot.save(QStringLiteral(QUELLIX_TEST_DATA "/usage/agent_window.png"));
        QVERIFY(program.app.state() == QProcess::Running);
    }

    void endedSessionsLeaveTheListAndStayInTheHistory()
    {
        QVERIFY(!agentWindow.isEmpty());
        const QString prompt = QStringLiteral("schlägt fehl,");
        const auto promptScore = [&] {
            const QImage shot = settled([&] { return grab(agentWindow); });
            return textMatch(shot.copy(0, 0, std::min(shot.width(), 700), std::min(shot.height(), 300)), prompt,
                             QApplication::font(), true);
        };
        // The user picks the session in the sidebar (its first row); when it
        // ends it leaves the sidebar, but its detail stays.
        const QImage unpicked = settled([&] { return grab(agentWindow); });
        clickAt(agentWindow.topLeft() + QPoint(120, 58));
        // The pick must reach the window before the end does (they come by
        // different ways); a row that was marked already changes nothing.
        [[maybe_unused]] const bool marked = QTest::qWaitFor(
            [&] { return settled([&] { return grab(agentWindow); }) != unpicked; }, 2000);
        QVERIFY(hookCall("stop"));
        QVERIFY(hookCall("session_end"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage shot = settled([&] { return grab(agentWindow); });
                keep(shot, "agent_window_ended.png");
                return textMatch(shot, QStringLiteral("Keine Claude-Code-Sitzung"), bold(), true) >= 0.75;
            }, patience));
        QVERIFY(promptScore() >= 0.75);
        QVERIFY2(clickText(QStringLiteral("Beendete entfernen")), "no button \"Beendete entfernen\" on the screen");
        QVERIFY(QTest::qWaitFor([&] { return promptScore() < 0.6; }, patience));
        QImage shot = settled([&] { return grab(agentWindow); });
        QVERIFY(textMatch(shot, QStringLiteral("Wähle eine Sitzung"), bold(), true) >= 0.75);
        keep(shot, "agent_window_empty.png");

        // The finished turn went into the history, with its prompt.
        QVERIFY2(clickText(QStringLiteral("Verlauf")), "no button \"Verlauf\" on the screen");
        QVERIFY(QTest::qWaitFor([&] { return promptScore() >= 0.75; }, patience));
        shot = settled([&] { return grab(agentWindow); });
        QVERIFY(textMatch(shot, QStringLiteral("Verlauf löschen"), QApplication::font(), true) >= 0.75);
        keep(shot, "agent_window_history.png");
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            shot.save(QStringLiteral(QUELLIX_TEST_DATA "/usage/agent_window_history.png"));
        QVERIFY(program.app.state() == QProcess::Running);
    }

    void emptyTileInvitesToStartAnAgent()
    {
        // A user whose coding agents have written nothing yet.
        program.stop();
        Program fresh;
        const QString home = fresh.data.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        fresh.env.insert(QStringLiteral("HOME"), home);
        fresh.env.remove(QStringLiteral("CODEX_HOME"));
        fresh.env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        QVERIFY(fresh.start());
        Backdrop backdrop;
        openOver(backdrop);
        if (QTest::currentTestFailed())
            return;
        QImage page;
        const double score = pageShowing(QStringLiteral("Noch keine Daten."), TypeStyle::islandCaption(), &page);
        keep(page, "usage_tile_empty.png");
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            page.save(QStringLiteral(QUELLIX_TEST_DATA "/usage/island_usage_tile_empty.png"));
        QVERIFY2(score >= 0.9, qPrintable(QStringLiteral("best match %1").arg(score)));
        // No figure of the fixtures' week shows.
        QVERIFY(textMatch(page, TokenUsage::format(3365), TypeStyle::islandMicroNumber()) < score - 0.2);
        pointTo(screen.center().x(), 800);
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
    }
};

QTEST_MAIN(TstUsageX11)
#include "tst_usage_x11.moc"

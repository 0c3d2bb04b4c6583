#include "../../clipboard/clipboard_fixture.h"

#include "features/island/island_model.h"
#include "features/clipboard/views/clipboard_tile.h"
#include "features/island/tiles/tile_buttons.h"
#include "features/island/island_parts.h"
#include "features/island/tiles/tile_strip.h"
#include "ui/fake_desktop.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

/// Tiles from a table of makers; a kind without one is not built.
class TileTable final : public TileFactory {
public:
    using Maker = std::function<QWidget*(QWidget* parent)>;
    void add(TileKind kind, Maker maker) { m_makers.insert(kind, std::move(maker)); }
    bool builds(TileKind kind) const override { return m_makers.contains(kind); }
    QWidget* view(TileKind kind, QWidget* parent) const override
    {
        const auto it = m_makers.constFind(kind);
        return it == m_makers.constEnd() ? nullptr : (*it)(parent);
    }

private:
    QHash<TileKind, Maker> m_makers;
};

/// A factory whose tiles are plain cards of their kind's width.
TileTable cards(const TileList& kinds, int width = 248)
{
    TileTable factory;
    for (TileKind kind : kinds)
        factory.add(kind, [width](QWidget* parent) { return new IslandCard(width, 128, parent); });
    return factory;
}

/// A "Computer" strip over its own factory (the strip keeps a reference to
/// it), shown at the open island's width.
struct ShownStrip {
    TileTable factory;
    TileStrip strip;
    ShownStrip(Prefs& prefs, IslandModel& model, TileTable tiles)
        : factory(std::move(tiles)), strip(TileCategory::mac, prefs, model, factory)
    {
        strip.resize(632, 140);
    }
    bool show()
    {
        strip.show();
        return QTest::qWaitForWindowExposed(&strip);
    }
};

} // namespace

class TstTileStrip final : public QObject {
    Q_OBJECT
    std::unique_ptr<ClipboardFixture> f;
    IslandModel model;

    Prefs& prefs() { return *f->prefs; }
    void showTiles(const TileList& on)
    {
        prefs().setTilesOn(TileSet(on.begin(), on.end()));
    }

private Q_SLOTS:
    void init()
    {
        fakeDesktop().setReduceMotion(false);
        IslandTheme::shared().setStyle(IslandStyle::notch);
        f = std::make_unique<ClipboardFixture>(QStringLiteral("strip"));
        prefs().setModules({Module::island});
        model.setArranging(false);
    }
    void cleanup() { f.reset(); }

    void pageWithoutTilesShowsTheHint()
    {
        // Kinds whose feature is not built are left out, never empty cards.
        showTiles({TileKind::system, TileKind::controls});
        ShownStrip shown(prefs(), model, cards({}));
        TileStrip& strip = shown.strip;
        model.setAtLeadingEdge(false);
        QVERIFY(shown.show());
        QVERIFY(strip.tiles().isEmpty());
        QVERIFY(strip.hintCard() && strip.hintCard()->isVisible());
        QVERIFY(!strip.arrow(-1)->isVisible() && !strip.arrow(1)->isVisible());
        QVERIFY(!strip.fade(-1)->isVisible() && !strip.fade(1)->isVisible());
        QVERIFY(!strip.scrollLine()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(model.atLeadingEdge() && model.atTrailingEdge(), patience);
        keepPicture(strip, "strip_hint.png", islandPalette().background);
    }

    void overflowingRowPagesOneTileAtATime()
    {
        const TileList kinds{TileKind::system, TileKind::shelf, TileKind::clipboard, TileKind::recentApps, TileKind::controls};
        showTiles(kinds);
        TileTable factory = cards(kinds);
        factory.add(TileKind::clipboard, [this](QWidget* parent) {
            return new ClipboardTile(*f->history, model, [] {}, parent);
        });
        f->history->ingest(QStringLiteral("git push --force-with-lease"));
        f->history->ingest(QStringLiteral("anna@example.org"));
        ShownStrip shown(prefs(), model, std::move(factory));
        TileStrip& strip = shown.strip;
        QVERIFY(shown.show());
        QCOMPARE(strip.tiles(), prefs().visibleTiles(TileCategory::mac));
        QTRY_VERIFY_WITH_TIMEOUT(strip.arrow(1)->isVisible(), patience);
        QVERIFY(!strip.arrow(-1)->isVisible());
        QVERIFY(strip.fade(1)->isVisible() && !strip.fade(-1)->isVisible());
        QVERIFY(strip.scrollLine()->isVisible());
        QVERIFY(model.atLeadingEdge());
        QVERIFY(!model.atTrailingEdge());
        // Left before any scrolling takes the first tile; right moves on by one.
        strip.page(-1);
        QCOMPARE(strip.position(), std::optional<TileKind>(strip.tiles().first()));
        strip.arrow(1)->click();
        QCOMPARE(strip.position(), std::optional<TileKind>(strip.tiles().at(1)));
        QTRY_COMPARE_WITH_TIMEOUT(strip.scrollOffset(), 256, patience);
        QVERIFY(!model.atLeadingEdge());
        QTRY_VERIFY_WITH_TIMEOUT(strip.arrow(-1)->isVisible(), patience);
        keepPicture(strip, "strip_arrows.png", islandPalette().background);
        for (int i = 0; i < 6; ++i)
            strip.page(1);
        QCOMPARE(strip.position(), std::optional<TileKind>(strip.tiles().last()));
        QTRY_COMPARE_WITH_TIMEOUT(strip.scrollOffset(), strip.scrollArea()->horizontalScrollBar()->maximum(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(model.atTrailingEdge(), patience);
        QVERIFY(!strip.arrow(1)->isVisible());
    }

    void reducedMotionJumps()
    {
        fakeDesktop().setReduceMotion(true);
        const TileList kinds{TileKind::system, TileKind::shelf, TileKind::clipboard, TileKind::recentApps};
        showTiles(kinds);
        ShownStrip shown(prefs(), model, cards(kinds));
        TileStrip& strip = shown.strip;
        QVERIFY(shown.show());
        strip.page(1);
        QCOMPARE(strip.scrollOffset(), 256);
    }

    // In either style an arrow stands on its edge's fade, solid under the
    // whole arrow: no tile's text runs under it.
    void arrowsStandOnTheirFadeInEitherStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("black") << int(IslandStyle::notch);
        QTest::newRow("glass") << int(IslandStyle::glass);
    }
    void arrowsStandOnTheirFadeInEitherStyle()
    {
        QFETCH(int, style);
        IslandTheme::shared().setStyle(IslandStyle(style));
        const TileList kinds{TileKind::system, TileKind::shelf, TileKind::clipboard, TileKind::recentApps};
        showTiles(kinds);
        ShownStrip shown(prefs(), model, cards(kinds));
        TileStrip& strip = shown.strip;
        QVERIFY(shown.show());
        QTRY_VERIFY_WITH_TIMEOUT(strip.arrow(1)->isVisible(), patience);
        QWidget* fade = strip.fade(1);
        QVERIFY(fade->isVisible());
        const QRect arrow = strip.arrow(1)->geometry();
        QVERIFY(fade->geometry().contains(arrow));
        // Opaque from the arrow to the edge.
        QImage drawn(fade->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        fade->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int x = arrow.left() - fade->x(); x < fade->width(); x += 3)
            QCOMPARE(QColor::fromRgba(drawn.pixel(x, fade->height() / 2)).alpha(), 255);
        IslandTheme::shared().setStyle(IslandStyle::notch);
    }

    void wideTilesAndArranging()
    {
        showTiles({TileKind::clipboard, TileKind::controls});
        TileTable factory = cards({TileKind::controls}, 312);
        factory.add(TileKind::clipboard, [this](QWidget* parent) {
            return new ClipboardTile(*f->history, model, [] {}, parent);
        });
        ShownStrip shown(prefs(), model, std::move(factory));
        TileStrip& strip = shown.strip;
        QVERIFY(shown.show());
        auto card = [&strip] { return strip.findChild<ClipboardTile*>()->findChild<IslandCard*>(); };
        QCOMPARE(card()->width(), 248);
        prefs().toggleWide(TileKind::clipboard);
        QTRY_COMPARE_WITH_TIMEOUT(card()->width(), 312, patience);
        // "Fertig" while arranging ends it.
        QVERIFY(!strip.doneButton()->isVisible());
        model.setArranging(true);
        QVERIFY(strip.doneButton()->isVisible());
        strip.doneButton()->click();
        QVERIFY(!model.arranging());
    }

    void clipboardTile()
    {
        QTemporaryDir dir;
        ClipboardHistory& history = *f->history;
        history.start();
        int opened = 0;
        ClipboardTile tile(history, model, [&opened] { ++opened; });
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QVERIFY(tile.findChild<QLabel*>(QStringLiteral("hint")));
        keepPicture(tile, "clipboard_tile_empty.png", islandPalette().background);
        tile.findChild<TileTextButton*>(QStringLiteral("all"))->click();
        QCOMPARE(opened, 1);

        for (const char* text : {"eins", "zwei", "drei", "vier", "fünf", "sechs"})
            history.ingest(QString::fromUtf8(text));
        history.togglePin(*history.list().find(history.list().items.at(5).id)); // eins
        history.togglePin(*history.list().find(history.list().items.at(3).id)); // drei
        ClipboardOffer files;
        files.kind = ClipboardOffer::Kind::files;
        files.paths = {dir.filePath(QStringLiteral("weg.txt"))};
        f->watch->offer(files);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<TileTextButton*> rows;
        for (auto* b : tile.findChildren<TileTextButton*>()) {
            if (b->objectName().startsWith(QLatin1String("clip:")))
                rows << b;
        }
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList shown, symbols;
        for (auto* b : rows) {
            shown << b->text();
            symbols << b->symbol();
        }
        // Pinned first, newest first; then the newest others; four rows.
        QCOMPARE(shown, (QStringList{"drei", "eins", files.paths.first(), "sechs"}));
        QCOMPARE(symbols, (QStringList{"pin.fill", "pin.fill", "doc", "text.alignleft"}));
        keepPicture(tile, "clipboard_tile.png", islandPalette().background);
        // A click puts the entry back and says so; a file that is gone is
        // not copied, and nothing says "Kopiert".
        rows.at(3)->click();
        QCOMPARE(f->watch->written->text(), QStringLiteral("sechs"));
        QVERIFY(model.toast() && model.toast()->text == QStringLiteral("Kopiert"));
        model.setToast(std::nullopt);
        rows.at(2)->click();
        QVERIFY(!model.toast());
        QCOMPARE(f->toasts.last().text, QStringLiteral("Die Datei gibt es nicht mehr."));
        QCOMPARE(f->watch->written->text(), QStringLiteral("sechs"));
    }
};

QTEST_MAIN(TstTileStrip)
#include "tst_tile_strip.moc"

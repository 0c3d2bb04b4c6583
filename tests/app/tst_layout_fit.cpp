// Every view of the island and every settings page, built as the program
// builds them and laid out at the size it gives them: no label may be cut
// short, cut off by its parent, or drawn over another text. A text the view
// itself shortens (TextFit) is as much a failure as one the layout squeezes.

#include "app/island_wiring.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "features/assistant/assistant.h"
#include "features/capture/screenshot_shelf.h"
#include "features/island/rules/island_content.h"
#include "features/island/tiles/tile_strip.h"
#include "features/zeru/zeru_model.h"
#include "kit/tile_kind.h"
#include "settings/settings_page_view.h"
#include "settings/settings_root.h"

#include "support/layout_fit.h"

#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using LayoutFit::Fit;
using LayoutFit::cutRows;
using LayoutFit::report;


class TestLayoutFit final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    IslandParts& parts() { return IslandWiring::parts(); }

    /// Lays the view out at `width` and the height it asks for at that width
    /// (or `height`), as the island gives it, and lists its faults.
    static QStringList laidOut(QWidget* view, int width, int height = 0)
    {
        view->ensurePolished();
        if (QLayout* layout = view->layout())
            layout->activate();
        const int h = height > 0 ? height
            : view->hasHeightForWidth() ? view->heightForWidth(width)
                                        : view->sizeHint().height();
        view->resize(width, std::max(h, view->minimumSizeHint().height()));
        view->show();
        QCoreApplication::processEvents();
        return Fit(view).faults();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Prefs& prefs = Prefs::shared();
        for (Module m : {Module::island, Module::agent, Module::today, Module::assistant, Module::zeru,
                         Module::downloads, Module::screenshots})
            prefs.set(m, true);
    }

    void everyTile_data()
    {
        QTest::addColumn<QString>("kind");
        for (TileKind kind : TileKind::allCases())
            QTest::newRow(qPrintable(kind.rawValue())) << kind.rawValue();
    }
    void everyTile()
    {
        QFETCH(QString, kind);
        QWidget* tile = parts().tiles.view(*TileKind::fromRawValue(kind), nullptr);
        QVERIFY(tile);
        const std::unique_ptr<QWidget> owner(tile);
        const QStringList faults = laidOut(tile, tile->sizeHint().width(), TileStrip::tileHeight);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void islandPagesAndCards_data()
    {
        QTest::addColumn<QString>("view");
        for (const char* name : {"today", "claude", "assistant", "downloads", "screenshot card", "assistant card",
                                 "converter card"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void islandPagesAndCards()
    {
        QFETCH(QString, view);
        QWidget parent;
        QWidget* shown = nullptr;
        bool page = true;
        if (view == QLatin1String("today")) {
            shown = parts().today.page(&parent);
        } else if (view == QLatin1String("claude")) {
            shown = parts().agent.page(&parent);
        } else if (view == QLatin1String("assistant")) {
            shown = parts().assistant.page(&parent);
        } else if (view == QLatin1String("downloads")) {
            shown = parts().downloads.page(&parent);
        } else if (view == QLatin1String("screenshot card")) {
            const QString shot = m_dir.filePath(QStringLiteral("Bildschirmfoto.png"));
            QImage(400, 300, QImage::Format_RGB32).save(shot);
            ScreenshotShelf::shared().show(shot, false);
            shown = parts().screenshot.card(&parent);
            page = false;
        } else if (view == QLatin1String("assistant card")) {
            Assistant::shared().setVisible(true);
            shown = parts().assistant.card(&parent);
            page = false;
        } else if (view == QLatin1String("converter card")) {
            const QString picture = m_dir.filePath(QStringLiteral("Ferien am See.png"));
            QImage(640, 480, QImage::Format_RGB32).save(picture);
            parts().conversion.load({QUrl::fromLocalFile(picture)});
            shown = parts().conversion.card(&parent);
            page = false;
        }
        QVERIFY(shown);
        shown->setParent(nullptr);
        const std::unique_ptr<QWidget> owner(shown);
        // The island's column keeps 8 points on either side.
        const QStringList faults = laidOut(shown, IslandContent::openWidth(page) - 16);
        Assistant::shared().setVisible(false);
        ZeruModel::shared().clear();
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void everySettingsPage_data()
    {
        QTest::addColumn<QString>("page");
        for (SettingsPage page : SettingsPage::allCases())
            QTest::newRow(qPrintable(page.rawValue())) << page.rawValue();
    }
    void everySettingsPage()
    {
        // The page in the window the program opens, at its first size:
        // the sidebar beside it, every row of it in view.
        QFETCH(QString, page);
        SettingsNavigation::shared().setPage(*SettingsPage::fromRawValue(page));
        ModuleSet every;
        for (Module m : Module::allCases())
            every.insert(m);
        Prefs::shared().setModules(every);
        SettingsRoot root(SettingsNavigation::shared(), Prefs::shared());
        root.resize(SettingsRoot::defaultSize());
        root.show();
        QCoreApplication::processEvents();
        QStringList faults = cutRows(root.sidebar());
        faults << Fit(root.pageView()).faults();
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }
};

QTEST_MAIN(TestLayoutFit)
#include "tst_layout_fit.moc"

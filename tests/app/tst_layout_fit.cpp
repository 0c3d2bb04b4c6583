// Every view of the island and every settings page, built as the program
// builds them and laid out at the size it gives them: no label may be cut
// short, cut off by its parent, or drawn over another text, and no field's
// placeholder. A text the view itself shortens (TextFit) is as much a failure
// as one the layout squeezes. The notices, the agent window, the shelf at the
// pointer and the pages with their own data are laid out at real texts.

#include "app/island_wiring.h"
#include "app/product_settings_shell.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_panel_view.h"
#include "features/agent/views/agent_request_card.h"
#include "features/assistant/assistant.h"
#include "features/calendar/calendar_service.h"
#include "features/capture/recording_desk.h"
#include "features/capture/screenshot_shelf.h"
#include "features/island/island_model.h"
#include "features/island/rules/island_content.h"
#include "features/island/shelf_palette.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "features/island/tiles/tile_strip.h"
#include "features/island/views/closed_wings.h"
#include "features/island/views/island_root_view.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "features/today/views/tasks_card.h"
#include "features/today/views/today_window.h"
#include "features/utilities/scratchpad.h"
#include "features/utilities/scratchpad_view.h"
#include "features/windowtools/window_tools.h"
#include "features/zeru/zeru_model.h"
#include "kit/tile_kind.h"
#include "platform/calendar_store.h"
#include "platform/fake/camera_source_fake.h"
#include "platform/file_manager.h"
#include "platform/hot_key_session.h"
#include "settings/settings_page_view.h"
#include "settings/settings_root.h"
#include "ui/content_style.h"
#include "ui/island_theme.h"

#include "support/layout_fit.h"
#include "support/patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QUuid>

using LayoutFit::Fit;
using LayoutFit::cutRows;
using LayoutFit::report;

namespace {

/// A recorded hook event of the coding agent, fed to the program's store.
void feed(const char* name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + QLatin1String(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", name);
    const auto event = HookEvent::decode(file.readAll());
    if (!event)
        qFatal("fixture does not decode: %s", name);
    AgentStore::shared().receive(HookRequest{QStringLiteral("R"), false, *event}, [](const HookReply&) { return true; });
}

/// A picture of the view for people, when QUELLIX_SCREENSHOTS names a folder.
void keep(QWidget* view, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (!folder.isEmpty())
        view->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

/// Where a name shown on several lines was broken inside a word.
QStringList brokenWords(const QString& name, const QLabel* label)
{
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QStringList out;
    qsizetype at = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        at = name.indexOf(lines.at(i), at);
        if (at < 0)
            break;
        at += lines.at(i).size();
        if (at < name.size() && !name.at(at).isSpace())
            out << QStringLiteral("«%1» is broken inside a word: «%2»").arg(name, lines.join(QStringLiteral(" / ")));
    }
    return out;
}

/// Scroll bars drawn by the desktop's style (light) on a view of the
/// island's dark surfaces: each is a fault.
QStringList lightScrollBars(QWidget* root)
{
    QStringList out;
    for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        // Only what shows: a bar switched off by its area is never drawn.
        const auto* area = qobject_cast<QAbstractScrollArea*>(bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr);
        if (area) {
            const Qt::ScrollBarPolicy policy =
                bar->orientation() == Qt::Vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
            if (policy == Qt::ScrollBarAlwaysOff)
                continue;
        }
        // The bar as it is drawn where it shows, else as it would be.
        QImage face;
        if (bar->isVisible() && !bar->size().isEmpty()) {
            face = QImage(bar->size(), QImage::Format_ARGB32_Premultiplied);
            face.fill(Qt::transparent);
            bar->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
        } else {
            face = QImage(QSize(10, 60), QImage::Format_ARGB32_Premultiplied);
            face.fill(Qt::transparent);
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.rect = face.rect();
            option.orientation = Qt::Vertical;
            option.minimum = 0;
            option.maximum = 100;
            option.pageStep = 20;
            option.subControls = QStyle::SC_All;
            QPainter painter(&face);
            bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar);
        }
        int light = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (const QColor c = face.pixelColor(x, y); c.alpha() > 200 && c.lightnessF() > 0.6)
                    ++light;
        if (light > face.width() * face.height() / 10)
            out << QStringLiteral("%1 in %2 is the desktop's light scroll bar on a dark surface")
                       .arg(LayoutFit::nameOf(bar), area ? LayoutFit::nameOf(area) : QStringLiteral("?"));
    }
    return out;
}

/// A calendar with the day's appointments as people name them.
class DayCalendar final : public CalendarStore {
public:
    QList<CalendarItem> items;

    void calendars(Reply<QList<CalendarSource>> reply) override
    {
        QTimer::singleShot(0, this, [reply] { reply({{QStringLiteral("c"), QStringLiteral("Arbeit"), QStringLiteral("#34c759")}}, {}); });
    }
    void events(const std::optional<QStringList>&, const QDateTime&, const QDateTime&, Reply<QList<CalendarItem>> reply) override
    {
        QTimer::singleShot(0, this, [this, reply] { reply(items, {}); });
    }
    void addEvent(const QString&, const QDateTime&, const QDateTime&, bool, Done) override {}
    void tasks(Reply<QList<CalendarTask>>) override {}
    void completeTask(const QString&, const QString&, Done) override {}
};

} // namespace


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
        QStringList faults = laidOut(tile, tile->sizeHint().width(), TileStrip::tileHeight);
        faults << lightScrollBars(tile);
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
        QStringList faults = laidOut(shown, IslandContent::openWidth(page) - 16);
        faults << lightScrollBars(shown);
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
        ProductSettingsShell shell;
        SettingsRoot root(SettingsNavigation::shared(), Prefs::shared(), shell);
        root.resize(SettingsRoot::defaultSize());
        root.show();
        QCoreApplication::processEvents();
        QStringList faults = cutRows(root.sidebar());
        faults << Fit(root.pageView()).faults();
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void notices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("window switcher") << WindowTools::switcherOffText();
        QTest::newRow("file manager") << FileManager::missingText();
        // A path is one long word: broken where it is wider than the line,
        // the words after it between words.
        QTest::newRow("recording saved")
            << RecordingDesk::savedWithoutFileManager(QStringLiteral("Aufnahme"),
                                                      QDir::homePath() + QStringLiteral("/Downloads/Bildschirmaufnahme 2026-12-19 um 09.41.22 "
                                                                                        "(Besprechung mit dem Team Nord).mov"));
        QTest::newRow("colour picker")
            << QStringLiteral("Die Farbpipette braucht eine X11-Sitzung oder die Farbauswahl des Desktop-Portals");
        QTest::newRow("clipboard") << QStringLiteral("Der Verlauf der Zwischenablage braucht eine X11-Sitzung oder einen Desktop, der die Zwischenablage "
                                                "beobachten lässt (etwa sway oder KDE).");
        HotKeySession::Facts gnome;
        gnome.desktop = HotKeySession::Desktop::gnome;
        gnome.wayland = true;
        QTest::newRow("shortcuts under Wayland") << HotKeySession::notice(gnome);
    }
    void notices()
    {
        // A notice is read whole: in the closed island's wings and in the
        // open island's notice line.
        QFETCH(QString, text);
        IslandModel& model = IslandModel::shared();
        model.setToast(std::nullopt);
        const std::unique_ptr<IslandRoot> root(IslandWiring::makeRoot());
        root->resize(744, 520);
        root->show();
        // This window stands for the island's: toasts show on it at once.
        model.setOnScreen(true);
        model.show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 8);
        QCoreApplication::processEvents();
        QStringList faults = Fit(root->wings()).faults();
        keep(root->wings(), QStringLiteral("notice closed ") + QString::fromLatin1(QTest::currentDataTag()));
        model.setIsOpen(true);
        // The open island measures itself once its content is laid out.
        const bool laidOut = QTest::qWaitFor([&] {
            const auto* label = root->findChild<QLabel*>(QStringLiteral("toastText"));
            return label && label->height() >= label->heightForWidth(label->width());
        }, patience);
        if (!laidOut)
            faults << QStringLiteral("the open island's notice text was never given the height it needs");
        if (QWidget* line = root->findChild<QWidget*>(QStringLiteral("toastRow"))) {
            faults << Fit(line).faults();
            // The line takes what it needs, within the open island's column.
            const QWidget* column = root->findChild<QWidget*>(QStringLiteral("contentColumn"));
            if (!column->rect().contains(QRect(line->mapTo(column, QPoint(0, 0)), line->size())))
                faults << QStringLiteral("the notice line is %1 px wide in a column of %2")
                              .arg(line->width())
                              .arg(column->width());
            keep(line, QStringLiteral("notice open ") + QString::fromLatin1(QTest::currentDataTag()));
        }
        else
            faults << QStringLiteral("the open island shows no notice line");
        model.setIsOpen(false);
        model.setToast(std::nullopt);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void editPermissionCard()
    {
        // The agent asks to edit a file: the card shows the change on the
        // island's surface, scrolling on its own dark bar where it is long.
        QFile file(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/edit.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto event = HookEvent::decode(file.readAll());
        QVERIFY(event);
        AgentStore& store = AgentStore::shared();
        store.receive(HookRequest{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), true, *event},
                      [](const HookReply&) { return true; });
        const auto answer = qScopeGuard([&] {
            while (!store.pending().isEmpty())
                store.answerInTerminal(store.pending().constFirst());
        });
        AgentRequestCard card(store.pending().constLast(), store);
        QStringList faults = laidOut(&card, IslandContent::openWidth(false) - 16);
        keep(&card, QStringLiteral("edit permission card"));
        faults << lightScrollBars(&card);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void emptyWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("why");
        QTest::newRow("camera, none attached") << QStringLiteral("camera") << QStringLiteral("Keine Kamera gefunden.");
        QTest::newRow("camera, refused")
            << QStringLiteral("camera")
            << QStringLiteral("Quellix darf die Kamera nicht nutzen. Gib deinem Benutzer Zugriff (Gruppe «video»).");
        QTest::newRow("notepad") << QStringLiteral("scratchpad") << QStringLiteral("Lege deine erste Notiz an.");
    }
    void emptyWindows()
    {
        // A window with nothing to show says why, whole, at the size it
        // opens with.
        QFETCH(QString, window);
        QFETCH(QString, why);
        std::unique_ptr<QWidget> view;
        std::unique_ptr<MirrorCamera> camera;
        std::unique_ptr<Scratchpad> pad;
        QSize size(360, 270);
        if (window == QLatin1String("camera")) {
            auto source = std::make_unique<FakeCameraSource>();
            source->answer = why.contains(QStringLiteral("Gruppe")) ? CameraSource::Opened::denied : CameraSource::Opened::missing;
            camera = std::make_unique<MirrorCamera>(std::move(source), Prefs::shared(), [] { return true; });
            view = std::make_unique<CameraPreviewView>(*camera);
        } else {
            pad = std::make_unique<Scratchpad>(Scratchpad::Parts{
                m_dir.filePath(QStringLiteral("scratchpad.json")), m_dir.path(), [] { return QDateTime::currentDateTimeUtc(); },
                [](const QString&, const QString&, const QString&) { return false; }, [] { return std::optional<QString>(); },
                [](const QString&) { return false; }});
            view = std::make_unique<ScratchpadView>(*pad);
            size = view->sizeHint().expandedTo(QSize(360, 270));
        }
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        QStringList faults = Fit(view.get()).faults();
        keep(view.get(), QStringLiteral("empty ") + QString::fromLatin1(QTest::currentDataTag()));
        bool said = false;
        for (const QLabel* label : view->findChildren<QLabel*>())
            said |= label->isVisibleTo(view.get()) && label->text() == why;
        if (!said)
            faults << QStringLiteral("the window does not say «%1»").arg(why);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void agentWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(820, 460);
        QTest::newRow("wide") << QSize(1700, 900);
    }
    void agentWindow()
    {
        // The session's list beside its diff: every label with its value in
        // view, the list wider with the window (the diff scrolls sideways).
        QFETCH(QSize, size);
        if (AgentStore::shared().sortedSessions().isEmpty()) {
            for (const char* event : {"session_start", "user_prompt_submit", "post_edit", "post_bash", "stop"})
                feed(event);
        }
        AgentPanelView view(AgentStore::shared(), [](const QString&) {});
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        QLabel* value = view.findChild<QLabel*>(QStringLiteral("value"));
        QVERIFY(value);
        QScrollArea* list = nullptr;
        for (QWidget* p = value->parentWidget(); p && !list; p = p->parentWidget())
            list = qobject_cast<QScrollArea*>(p);
        QVERIFY(list);
        QStringList faults = Fit(list).faults();
        keep(&view, QStringLiteral("agent window ") + QString::fromLatin1(QTest::currentDataTag()));
        if (list->widget()->width() > list->viewport()->width())
            faults << QStringLiteral("the session's list is %1 px wide in a pane of %2")
                          .arg(list->widget()->width())
                          .arg(list->viewport()->width());
        if (list->width() < size.width() / 3)
            faults << QStringLiteral("the session's list keeps %1 px of a window %2 px wide")
                          .arg(list->width())
                          .arg(size.width());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void shelfPalette()
    {
        // The shelf at the pointer: its names whole and broken only between
        // words, all its texts in the island's colours on its own surface.
        QList<QUrl> files;
        for (const char* name : {"rechnung.pdf", "Ferien am See.jpg", "Vertrag 2024.docx", "notizen.txt"}) {
            QFile file(m_dir.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            files << QUrl::fromLocalFile(file.fileName());
        }
        Shelf::shared().add(files);
        ShelfPalette::shared().toggle();
        QWidget* panel = ShelfPalette::shared().panel();
        QVERIFY(panel);
        QCoreApplication::processEvents();
        QStringList faults = Fit(panel).faults();
        keep(panel, QStringLiteral("shelf palette"));
        int shown = 0;
        for (QWidget* item : panel->findChildren<QWidget*>()) {
            if (!item->objectName().startsWith(QStringLiteral("shelfItem:")))
                continue;
            ++shown;
            for (const QLabel* label : item->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    faults << brokenWords(item->accessibleName(), label);
        }
        QCOMPARE(shown, files.size());
        const IslandPalette island = IslandTheme::shared().palette();
        const QList<QColor> inks{island.primaryText, island.secondaryText, island.tertiaryText, island.accentText};
        for (const QLabel* label : panel->findChildren<QLabel*>())
            if (!label->text().isEmpty() && !inks.contains(label->palette().color(label->foregroundRole())))
                faults << QStringLiteral("«%1» is not in the island's colours").arg(label->text());
        for (const QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (!inks.contains(button->palette().color(QPalette::ButtonText)))
                faults << QStringLiteral("«%1» is not in the island's colours").arg(button->text());
        for (const QScrollArea* area : panel->findChildren<QScrollArea*>()) {
            const QWidget* grid = area->widget();
            if (grid->autoFillBackground() && grid->palette().color(grid->backgroundRole()).alpha() > 0)
                faults << QStringLiteral("the files lie on the window colour, not on the palette's surface");
        }
        ShelfPalette::shared().hide();
        for (const QUrl& url : files)
            Shelf::shared().remove(url);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void downloadsWithEachFormat_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* chip : {"Video", "Audio", "Bild"})
            QTest::newRow(chip) << QString::fromLatin1(chip);
    }
    void downloadsWithEachFormat()
    {
        // Choosing a format brings more chips into the row: each is read whole.
        QFETCH(QString, format);
        QWidget parent;
        QWidget* page = parts().downloads.page(&parent);
        page->setParent(nullptr);
        const std::unique_ptr<QWidget> owner(page);
        (void)laidOut(page, IslandContent::openWidth(true) - 16);
        auto* chip = page->findChild<QAbstractButton*>(QStringLiteral("chip:") + format);
        QVERIFY(chip);
        chip->click();
        QCoreApplication::processEvents();
        QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("chip:") + format));
        const QStringList faults = laidOut(page, IslandContent::openWidth(true) - 16);
        keep(page, QStringLiteral("downloads ") + format);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void todayWithTasks_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("island page") << false;
        QTest::newRow("window") << true;
    }
    void todayWithTasks()
    {
        // Tasks as people write them, in the narrow card of the island's
        // page and of the Heute window: each title whole, broken between
        // words only (a long German word keeps its line), the list
        // scrolling on the card's own dark bar.
        QFETCH(bool, window);
        TodayStore& store = TodayStore::shared();
        const QStringList titles{QStringLiteral("Rechnung an Müller schicken"), QStringLiteral("Steuererklärung 2026"),
                                 QStringLiteral("Zahnarzt anrufen"), QStringLiteral("Geschenk für Anna besorgen"),
                                 QStringLiteral("Velo in den Service bringen")};
        for (const QString& title : titles)
            (void)store.addTask(title);
        const auto clear = qScopeGuard([&] {
            for (const TaskItem& task : store.openTasks())
                store.remove(task);
        });
        QWidget parent;
        QWidget* page = window ? TodayWindow::make() : parts().today.page(&parent);
        page->setParent(nullptr);
        const std::unique_ptr<QWidget> owner(page);
        QStringList faults = window ? laidOut(page, 672, page->sizeHint().height())
                                    : laidOut(page, IslandContent::openWidth(true) - 16);
        keep(page, window ? QStringLiteral("today window with tasks") : QStringLiteral("today with tasks"));
        int shown = 0;
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("task"))) {
            const auto* title = row->findChild<QLabel*>(QStringLiteral("title"));
            if (!title)
                continue;
            ++shown;
            faults << brokenWords(title->accessibleName(), title);
        }
        QCOMPARE(shown, titles.size());
        faults << lightScrollBars(page);
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void shortToolTipsOnOneLine_data()
    {
        QTest::addColumn<QString>("tip");
        const QTimeZone zurich("Europe/Zurich");
        const QDateTime saturday(QDate(2026, 12, 19), QTime(8, 29), zurich);
        TaskItem task(QStringLiteral("Zahnarzt anrufen"), saturday);
        task.remindAt = saturday;
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        QTest::newRow("reminder") << TasksCard::reminderHelp(task, zurich);
        QLocale::setDefault(before);
        QTest::newRow("button") << QStringLiteral("Spiegel ausschalten");
        QTest::newRow("appointment") << QStringLiteral("Quartalsplanung mit dem Team Nord");
    }
    void shortToolTipsOnOneLine()
    {
        // A short help text is read on one line, as the desktop shows it:
        // not broken after two words ("Erinnerung Sa., / 08:29").
        QFETCH(QString, tip);
        QWidget anchor;
        anchor.resize(40, 40);
        anchor.show();
        QToolTip::showText(QPoint(200, 200), ContentStyle::plainToolTip(tip), &anchor);
        QLabel* label = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    label = qobject_cast<QLabel*>(w);
            return label != nullptr;
        }, 2000));
        const int lines = (label->contentsRect().height() + 2) / label->fontMetrics().lineSpacing();
        keep(label, QStringLiteral("tooltip ") + QString::fromLatin1(QTest::currentDataTag()));
        QToolTip::hideText();
        QVERIFY2(lines <= 1, qPrintable(QStringLiteral("«%1» takes %2 lines").arg(tip).arg(lines)));
    }

    void appointmentsWithLongTitles()
    {
        // The day's appointments keep to one line each in the Today card
        // (two in the next-event tile): a long title is read whole in its
        // tooltip, everything else of them whole on the card.
        const QString long_ = QStringLiteral("Quartalsplanung mit dem Team Nord und Gästen aus Bern");
        const QDateTime morning(QDate::currentDate(), QTime(9, 0));
        DayCalendar day;
        const auto item = [&](const char* uid, const QString& title, int hour, bool allDay = false) {
            CalendarItem i;
            i.calendar = QStringLiteral("c");
            i.uid = QString::fromLatin1(uid);
            i.title = title;
            i.start = allDay ? QDateTime(morning.date(), QTime(0, 0)) : morning.addSecs(hour * 3600);
            i.end = allDay ? i.start.addDays(1) : i.start.addSecs(3600);
            i.allDay = allDay;
            return i;
        };
        day.items = {item("a", long_, 1), item("b", QStringLiteral("Zahnarzt"), 5),
                     item("c", QStringLiteral("Betriebsausflug an den Vierwaldstättersee"), 0, true)};
        day.items[1].url = QStringLiteral("https://zoom.us/j/123456789");
        CalendarService& calendar = CalendarService::shared();
        calendar.setStore(&day);
        calendar.setClock([morning] { return morning; });
        const auto restore = qScopeGuard([&] {
            calendar.setStore(nullptr);
            calendar.setClock(nullptr);
            calendar.setToday({});
            calendar.setNext(std::nullopt);
            calendar.setAccess(CalendarService::Access::notDetermined);
        });
        calendar.reload();
        QVERIFY(QTest::qWaitFor([&] { return calendar.today().size() == day.items.size(); }, patience));

        QWidget parent;
        QWidget* page = parts().today.page(&parent);
        page->setParent(nullptr);
        const std::unique_ptr<QWidget> pageOwner(page);
        (void)laidOut(page, IslandContent::openWidth(true) - 16);
        QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("event")).size(), day.items.size());
        QStringList faults = Fit(page).wholeInToolTip().faults();
        keep(page, QStringLiteral("today with appointments"));

        QWidget* tile = parts().tiles.view(TileKind(TileKind::nextEvent), nullptr);
        QVERIFY(tile);
        const std::unique_ptr<QWidget> tileOwner(tile);
        (void)laidOut(tile, tile->sizeHint().width(), TileStrip::tileHeight);
        faults << Fit(tile).wholeInToolTip().faults();
        keep(tile, QStringLiteral("next appointment"));
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }
};

QTEST_MAIN(TestLayoutFit)
#include "tst_layout_fit.moc"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_settings.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/views/hanging_mascot.h"
#include "features/island/mascot/views/peeking_mascot.h"
#include "features/island/views/mascot_slots.h"
#include "platform/fake/sound_player_fake.h"
#include "support/patience.h"
#include "ui/island_theme.h"
#include "ui/motion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using Mood = HangingMascot::Mood;

namespace {

/// The hearts' pink, also faded over black.
bool pinkish(QRgb c)
{
    return qRed(c) > 80 && qRed(c) > 2 * qGreen(c) && qBlue(c) > qGreen(c);
}

int pinkAbove(const QImage& image, int y)
{
    int n = 0;
    for (int row = 0; row < y; ++row)
        for (int x = 0; x < image.width(); ++x)
            n += pinkish(image.pixel(x, row));
    return n;
}

/// A fake speech engine on $PATH: reads the text, then ends with `code`
/// after `seconds`.
QString fakeEngine(QTemporaryDir& dir, int code, double seconds)
{
    const QString path = dir.filePath(QStringLiteral("espeak-ng"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\ncat >/dev/null\nsleep %1\nexit %2\n").arg(seconds).arg(code).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH");
}

} // namespace

class TestMascotViews : public QObject {
    Q_OBJECT
private:
    Prefs& prefs = Prefs::shared();
    IslandModel model;
    QTemporaryDir bin;

    /// A wake-phrase listener that listens when told to.
    struct Ears final : MascotWake {
        bool listening = false;
        QString said;
        int updates = 0;
        int notices = 0;
        std::function<void()> changed;
        bool running() const override { return listening; }
        QString message() const override { return said; }
        void update() override { ++updates; }
        void watch(QObject*, std::function<void()> f) override { changed = std::move(f); }
        void announce() override { ++notices; }
    };
    /// Where the face stands and the pointer is (y up).
    struct Stage final : PeekingMascot::Stage {
        QPointF at;
        QPointF pointerAt;
        QPointF anchor() const override { return at; }
        QPointF pointer() const override { return pointerAt; }
    };
    static void noSettings(SettingsPage) {}

    struct Rig {
        FakeSoundPlayer* player;
        BriskoSounds sounds;
        BriskoVoice voice;
        Ears ears;
        Stage stage;
        explicit Rig(Prefs& prefs) : player(new FakeSoundPlayer), sounds(std::unique_ptr<SoundPlayer>(player), prefs), voice(prefs) {}
        /// The cries played so far, by their samples.
        QList<BriskoCry> cries() const
        {
            QList<BriskoCry> out;
            for (const auto& played : player->played)
                for (BriskoCry cry : BriskoCries::all())
                    if (played.samples.size() == BriskoCries::samples(cry, BriskoSounds::sampleRate).size())
                        out << cry;
            return out;
        }
    };

    void mouse(QWidget& w, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    void dragBy(QWidget& w, const QList<QPoint>& steps)
    {
        const QPoint start = HangingMascot::faceCentre().toPoint();
        mouse(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // The figure follows the pointer as it moves: positions are global.
        const QPoint origin = w.mapToGlobal(start);
        for (const QPoint& s : steps) {
            QMouseEvent e(QEvent::MouseMove, QPointF(w.mapFromGlobal(origin + s)), QPointF(origin + s), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        }
        const QPoint end = origin + (steps.isEmpty() ? QPoint() : steps.last());
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(w.mapFromGlobal(end)), QPointF(end), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &up);
    }
    QAction* action(QMenu& menu, const QString& title)
    {
        for (QAction* a : menu.actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        prefs.setMascot(true);
        prefs.setMascotSpeaks(false);
        prefs.setMascotPlaySounds(true);
        prefs.setMascotHeyBrisko(false);
        prefs.setMascotX(-24);
        prefs.setMascotY(30);
        model.setOpenWidth(648);
        model.setOpenHeight(172);
    }

    void cries()
    {
        Rig rig(prefs);
        rig.sounds.play(BriskoCry::tap);
        QCOMPARE(rig.cries(), QList<BriskoCry>{BriskoCry::tap});
        QCOMPARE(rig.player->played.first().volume, BriskoSounds::volume);
        QCOMPARE(rig.player->played.first().samples, BriskoCries::samples(BriskoCry::tap, 44100));
        // Sounds off: unforced cries stay silent and open nothing; the
        // pane's forced ones sound.
        prefs.setMascotPlaySounds(false);
        Rig quiet(prefs);
        quiet.sounds.play(BriskoCry::drag);
        QCOMPARE(quiet.player->prepared + int(quiet.player->played.size()), 0);
        quiet.sounds.play(BriskoCry::drag, true);
        QCOMPARE(quiet.cries(), QList<BriskoCry>{BriskoCry::drag});
        prefs.setMascotPlaySounds(true);
        prefs.setMascot(false);
        quiet.sounds.play(BriskoCry::land);
        QCOMPARE(quiet.player->played.size(), 1);
        // After stop() the next cry opens the stream again.
        quiet.sounds.stop();
        QVERIFY(!quiet.player->open);
        quiet.sounds.play(BriskoCry::land, true);
        QVERIFY(quiet.player->open);
    }

    void voiceEnds_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("spoken to the end") << 0;
        QTest::newRow("engine fails") << 1;
    }
    void voiceEnds()
    {
        // A failed line ends the happy face as a finished one does.
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", fakeEngine(dir, exitCode, 0.2).toUtf8());
        Rig rig(prefs);
        rig.voice.say(QStringLiteral("Ja?"));
        QVERIFY(!rig.voice.talking()); // speech is off by default
        prefs.setMascotSpeaks(true);
        rig.voice.say(QStringLiteral("  Ja?\n"));
        QVERIFY(rig.voice.talking());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.voice.talking(), patience);
        qputenv("PATH", path);
    }

    void voiceReplaced()
    {
        QTemporaryDir dir;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", fakeEngine(dir, 0, 0.6).toUtf8());
        // The engine notes each run; the first line is short, a later one long.
        const QString runs = dir.filePath(QStringLiteral("runs"));
        {
            QFile engine(dir.filePath(QStringLiteral("espeak-ng")));
            QVERIFY(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
            engine.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\ncat >/dev/null\n"
                                        "if [ \"$(wc -l < '%1')\" -gt 1 ]; then sleep 5; else sleep 0.6; fi\n")
                             .arg(runs)
                             .toUtf8());
        }
        const auto started = [&runs] {
            QFile f(runs);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                               : QStringList();
        };
        prefs.setMascotSpeaks(true);
        Rig rig(prefs);
        QSignalSpy changed(&rig.voice, &BriskoVoice::talkingChanged);
        rig.voice.say(QStringLiteral("Eins"));
        QTRY_COMPARE_WITH_TIMEOUT(started().size(), 1, patience);
        rig.voice.say(QStringLiteral("Zwei"));
        QTRY_COMPARE_WITH_TIMEOUT(started().size(), 2, patience);
        // The first line's engine is gone (ended or ended by the second, and
        // reaped): its end has been seen, and the second still speaks.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/") + started().first()), patience);
        QCoreApplication::processEvents();
        QVERIFY(rig.voice.talking());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.voice.talking(), patience);
        QCOMPARE(changed.size(), 2);
        // Silenced while speaking: it ends at once.
        rig.voice.say(QStringLiteral("Drei"));
        rig.voice.silence();
        QVERIFY(!rig.voice.talking());
        qputenv("PATH", path);
    }

    void placement()
    {
        Rig rig(prefs);
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings);
        // 47 left of the open content's bottom trailing corner, 11 below.
        const QPoint topLeft = m.placeIn({1000, 520});
        QCOMPARE(topLeft + HangingMascot::faceCentre().toPoint(), QPoint(500 + 324 - 47, 172 + 11));
        QSignalSpy moved(&m, &MascotFigure::placeChanged);
        prefs.setMascotX(0);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(m.placeIn({1000, 520}).x() - topLeft.x(), 24);
    }

    void pointerOnlyWhereDrawn()
    {
        // The figure's box reaches up over the island's lower edge; a button
        // there still takes the click, the figure only where it is drawn.
        Rig rig(prefs);
        QWidget island;
        island.resize(1000, 520);
        auto* below = new QPushButton(&island);
        below->setGeometry(island.rect());
        MascotSlot slot(
            MascotSlot::Kind::hanging, model, prefs,
            [&](QWidget* parent) { return new HangingMascot(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings, parent); },
            &island);
        model.setIsOpen(true);
        QVERIFY(slot.isVisibleTo(&island));
        QVERIFY(slot.place());
        const QRect box = slot.geometry();
        const QRegion drawn = slot.figureRegion();
        QVERIFY(!drawn.isEmpty());
        QVERIFY(box.contains(drawn.boundingRect().center()));
        QWidget* atFace = island.childAt(drawn.boundingRect().center());
        QVERIFY(atFace && (atFace == &slot || slot.isAncestorOf(atFace)));
        bool outsideChecked = false;
        for (int y = box.top(); y <= box.bottom() && !outsideChecked; y += 4) {
            for (int x = box.left(); x <= box.right() && !outsideChecked; x += 4) {
                if (!drawn.contains(QPoint(x, y))) {
                    QCOMPARE(island.childAt(x, y), below);
                    outsideChecked = true;
                }
            }
        }
        QVERIFY(outsideChecked);
        model.setIsOpen(false);
    }

    void peekingFace()
    {
        Rig rig(prefs);
        bool& listening = rig.ears.listening;
        std::function<void()>& changed = rig.ears.changed;
        QPointF& pointer = rig.stage.pointerAt;
        rig.stage.at = QPointF(960, 1000);
        pointer = QPointF(960, 1000);
        PeekingMascot face(rig.voice, rig.ears, rig.stage);
        face.setAttribute(Qt::WA_DontShowOnScreen);
        face.show();
        auto grab = [&] {
            QImage image(face.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            face.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // The eyes aim from the island's anchor for the face (y up).
        QCOMPARE(face.look(), QSizeF(0, 0));
        pointer = QPointF(1020, 1000);
        QCOMPARE(face.look(), QSizeF(0.5, 0));
        pointer = QPointF(960, 500);
        QCOMPARE(face.look(), QSizeF(0, 1));
        // It smiles while the mascot speaks.
        QCOMPARE(face.shownMood(), Mood::normal);
        rig.voice.setTalking(true);
        QCOMPARE(face.shownMood(), Mood::happy);
        rig.voice.setTalking(false);
        QCOMPARE(face.shownMood(), Mood::normal);

        // It slides in from the top edge of its box: nothing drawn before,
        // cut off at that edge on the way, all of the face once in.
        face.setEntrance(0);
        QVERIFY(face.drawnRegion().isEmpty());
        QCOMPARE(pinkAbove(grab(), face.height()), 0);
        QSignalSpy moved(&face, &MascotFigure::placeChanged);
        face.setEntrance(0.5);
        QVERIFY(moved.size() >= 1);
        const QRect half = face.drawnRegion().boundingRect();
        QCOMPARE(half.top(), 0);
        QVERIFY2(half.bottom() < 22, qPrintable(QString::number(half.bottom())));
        face.setEntrance(1);
        const QRect whole = face.drawnRegion().boundingRect();
        QVERIFY(face.rect().contains(whole));
        QVERIFY(whole.bottom() >= 34);
        const QImage in = grab();
        QVERIFY(pinkish(in.pixel(40, 19)));
        QVERIFY(pinkAbove(in, face.height()) > 400);

        // The ear badge comes and goes with the listener.
        const QRect corner(34, 26, 12, 12);
        const QColor accent = IslandTheme::shared().palette().accentText;
        auto badgeInk = [&](const QImage& image) {
            int n = 0;
            for (int y = corner.top(); y <= corner.bottom(); ++y)
                for (int x = corner.left(); x <= corner.right(); ++x) {
                    const QColor c(image.pixel(x, y));
                    n += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                             + std::abs(c.blue() - accent.blue())
                         < 60;
                }
            return n;
        };
        listening = true;
        QVERIFY(changed);
        changed();
        QVERIFY(face.earShown());
        const QImage badge = grab();
        QVERIFY(badge.copy(corner) != in.copy(corner));
        QVERIFY(badgeInk(badge) > badgeInk(in) + 3);
        QVERIFY(face.drawnRegion().contains(QPoint(40, 32)));
        listening = false;
        changed();
        QVERIFY(!face.drawnRegion().contains(QPoint(44, 36)));
        if (const QString dir = qEnvironmentVariable("QUELLIX_MASCOT_SHOTS"); !dir.isEmpty())
            badge.save(QDir(dir).filePath(QStringLiteral("peeking_ear_badge.png")));
    }

    void peekingSlot()
    {
        // The face below the closed notch: it comes while the pointer rests
        // on the notch, lets every click through, slides out and goes
        // (nothing keeps ticking), and turns back when wanted again.
        Rig rig(prefs);
        QWidget island;
        island.resize(400, 200);
        auto* below = new QPushButton(&island);
        below->setGeometry(island.rect());
        int built = 0;
        MascotSlot slot(
            MascotSlot::Kind::peeking, model, prefs,
            [&](QWidget* parent) {
                ++built;
                return new PeekingMascot(rig.voice, rig.ears, rig.stage, parent);
            },
            &island);
        slot.move(177, 31);
        island.show();
        QVERIFY(QTest::qWaitForWindowExposed(&island));
        QSignalSpy placed(&slot, &MascotSlot::placed);
        model.setIsOpen(false);
        model.setNear(true);
        QVERIFY(slot.isVisible());
        auto* face = slot.findChild<PeekingMascot*>();
        QVERIFY(face);
        QTRY_COMPARE_WITH_TIMEOUT(face->entrance(), 1.0, patience);
        QVERIFY(placed.size() >= 1);
        const QRegion drawn = slot.figureRegion();
        QVERIFY(!drawn.isEmpty());
        QVERIFY(slot.geometry().contains(drawn.boundingRect()));
        QCOMPARE(island.childAt(drawn.boundingRect().center()), below);

        model.setNear(false);
        if (!Motion::reduceMotion())
            QVERIFY(slot.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!slot.isVisible(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!slot.findChild<PeekingMascot*>(), patience);
        QVERIFY(slot.figureRegion().isEmpty());
        for (const QTimer* timer : island.findChildren<QTimer*>())
            QVERIFY(!timer->isActive());

        model.setNear(true);
        QTRY_VERIFY_WITH_TIMEOUT(!slot.figureRegion().isEmpty(), patience);
        QCOMPARE(built, 2);
        model.setNear(false);
        model.setNear(true);
        QCOMPARE(built, Motion::reduceMotion() ? 3 : 2);
        // Opening the island takes it away; so does the setting.
        model.setIsOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(!slot.isVisible(), patience);
        model.setIsOpen(false);
        QVERIFY(slot.isVisible());
        prefs.setMascot(false);
        QTRY_VERIFY_WITH_TIMEOUT(!slot.isVisible(), patience);
        prefs.setMascot(true);
        model.setNear(false);
        QTRY_VERIFY_WITH_TIMEOUT(!slot.isVisible(), patience);
    }

    void taps()
    {
        Rig rig(prefs);
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings);
        m.show();
        const QPoint face = HangingMascot::faceCentre().toPoint();
        QElapsedTimer sinceLastTap;
        for (int i = 0; i < 4; ++i) {
            mouse(m, QEvent::MouseButtonPress, face, Qt::LeftButton);
            mouse(m, QEvent::MouseButtonRelease, face, Qt::NoButton);
            sinceLastTap.start();
        }
        QCOMPARE(m.taps(), 4);
        QCOMPARE(rig.cries(), QList<BriskoCry>(4, BriskoCry::tap));
        QCOMPARE(m.shownMood(), Mood::happy);
        QVERIFY(m.burstProgress() < 0.5);
        // The happy face lasts 1.1 s after the last tap, then the hearts are
        // gone too: told when the face changes, by how long it lasted (a
        // coarse timer may come a little early, never 100 ms).
        QTRY_COMPARE_WITH_TIMEOUT(m.shownMood(), Mood::normal, patience);
        QVERIFY2(sinceLastTap.elapsed() >= 1000, qPrintable(QStringLiteral("happy for %1 ms").arg(sinceLastTap.elapsed())));
        QCOMPARE(m.burstProgress(), 1.0);
        // Speaking keeps it happy whatever the taps left.
        rig.voice.setTalking(true);
        QCOMPARE(m.shownMood(), Mood::happy);
    }

    void drags_data()
    {
        QTest::addColumn<QList<QPoint>>("steps");
        QTest::addColumn<QList<BriskoCry>>("cries");
        QTest::addColumn<QPointF>("saved");
        using C = BriskoCry;
        QTest::newRow("under 4 pt is a tap") << QList<QPoint>{{2, 1}, {3, 0}} << QList<C>{C::tap} << QPointF(-24, 30);
        QTest::newRow("8 pt: one drag cry, one landing")
            << QList<QPoint>{{5, 0}, {8, 0}} << QList<C>{C::drag, C::land} << QPointF(-16, 30);
        QTest::newRow("far right and down is held at the edge")
            << QList<QPoint>{{20, 0}, {90, 100}} << QList<C>{C::drag, C::land} << QPointF(8, 36);
        QTest::newRow("far left") << QList<QPoint>{{-700, 0}} << QList<C>{C::drag, C::land} << QPointF(46 - 648, 30);
    }
    void drags()
    {
        QFETCH(QList<QPoint>, steps);
        QFETCH(QList<BriskoCry>, cries);
        QFETCH(QPointF, saved);
        Rig rig(prefs);
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings);
        m.show();
        dragBy(m, steps);
        QCOMPARE(rig.cries(), cries);
        QCOMPARE(QPointF(prefs.mascotX(), prefs.mascotY()), saved);
        QVERIFY(!m.dragging());
    }

    void dragLifts()
    {
        Rig rig(prefs);
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings);
        m.show();
        rig.voice.setTalking(true);
        const QPoint start = HangingMascot::faceCentre().toPoint();
        mouse(m, QEvent::MouseButtonPress, start, Qt::LeftButton);
        QSignalSpy moved(&m, &MascotFigure::placeChanged);
        mouse(m, QEvent::MouseMove, start + QPoint(30, 0), Qt::LeftButton);
        QVERIFY(m.dragging());
        QCOMPARE(m.shownMood(), Mood::lifted);
        QCOMPARE(moved.size(), 1);
        // The saved place is unchanged until the drop; the figure follows.
        QCOMPARE(prefs.mascotX(), -24.0);
        QCOMPARE(m.placeIn({1000, 520}) + HangingMascot::faceCentre().toPoint(), QPoint(500 + 324 - 47 + 30, 172 + 11));
    }

    void menu()
    {
        Rig rig(prefs);
        QList<SettingsPage> opened;
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, [&](SettingsPage page) { opened << page; });
        prefs.setMascotSpeaks(true);
        rig.voice.setTalking(true);
        prefs.setMascotX(5);
        prefs.setMascotY(-40);

        std::unique_ptr<QMenu> menu(m.makeMenu());
        QStringList titles;
        for (QAction* a : menu->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"Position zurücksetzen", "Brisko verstummen", "Brisko-Einstellungen…",
                                      "Maskottchen entfernen"}));
        action(*menu, "Position zurücksetzen")->trigger();
        QCOMPARE(QPointF(prefs.mascotX(), prefs.mascotY()), QPointF(-24, 30));
        action(*menu, "Brisko verstummen")->trigger();
        QVERIFY(!prefs.mascotSpeaks());
        QVERIFY(!rig.voice.talking());
        action(*menu, "Brisko-Einstellungen…")->trigger();
        QCOMPARE(opened, QList<SettingsPage>{SettingsPage::brisko});
        action(*menu, "Maskottchen entfernen")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!prefs.mascot(), patience);

        std::unique_ptr<QMenu> again(m.makeMenu());
        QVERIFY(action(*again, "Brisko sprechen lassen"));
    }

    void pictures()
    {
        Rig rig(prefs);
        bool& listening = rig.ears.listening;
        std::function<void()>& changed = rig.ears.changed;
        HangingMascot m(model, prefs, rig.voice, rig.sounds, rig.ears, noSettings);
        m.setAttribute(Qt::WA_DontShowOnScreen);
        m.show();
        const int faceTop = int(HangingMascot::faceCentre().y() - 19);
        auto grab = [&] {
            QImage image(m.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            m.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // At rest nothing pink shows above the head (the ears lean up by
        // less than 6 pt); mid-burst the hearts do.
        QCOMPARE(pinkAbove(grab(), faceTop - 6), 0);
        m.setBurstProgress(0.4);
        const QImage hearts = grab();
        QVERIFY(pinkAbove(hearts, faceTop - 6) > 20);

        // The ear badge comes and goes with the listener.
        m.setBurstProgress(1);
        const QRect corner(int(HangingMascot::faceCentre().x()) + 8, faceTop + 23, 15, 15);
        const QImage before = grab().copy(corner);
        QVERIFY(!m.earShown());
        listening = true;
        QVERIFY(changed);
        changed();
        QVERIFY(m.earShown());
        QCOMPARE(m.accessibleDescription(), QStringLiteral("Brisko hört auf «Hey Brisko» (Beta)"));
        const QImage badge = grab();
        QVERIFY(badge.copy(corner) != before);
        if (const QString dir = qEnvironmentVariable("QUELLIX_MASCOT_SHOTS"); !dir.isEmpty()) {
            hearts.save(QDir(dir).filePath(QStringLiteral("hearts.png")));
            badge.save(QDir(dir).filePath(QStringLiteral("ear_badge.png")));
        }
    }

    void pane()
    {
        Rig rig(prefs);
        prefs.setMascotSpeaks(true);
        prefs.setMascotPlaySounds(false);
        BriskoSettings pane(prefs, rig.voice, rig.sounds, rig.ears);
        if (const QString dir = qEnvironmentVariable("QUELLIX_MASCOT_SHOTS"); !dir.isEmpty()) {
            pane.resize(560, pane.sizeHint().height());
            pane.grab().save(QDir(dir).filePath(QStringLiteral("pane.png")));
        }
        auto* shown = pane.findChild<QCheckBox*>(QStringLiteral("mascotShown"));
        // The wake section is there: its switch writes the setting.
        QVERIFY(pane.findChild<QCheckBox*>(QStringLiteral("heyBrisko")));
        // The cries play even with the sounds off.
        for (BriskoCry cry : BriskoCries::all())
            pane.findChild<QPushButton*>(QStringLiteral("cry-") + BriskoCries::rawValue(cry))->click();
        QCOMPARE(rig.cries(), BriskoCries::all());
        prefs.setMascotX(3);
        pane.findChild<QPushButton*>(QStringLiteral("resetPosition"))->click();
        QCOMPARE(QPointF(prefs.mascotX(), prefs.mascotY()), QPointF(-24, 30));

        // Off: speaking and the wake phrase go too, a line ends, every other
        // control is disabled; on again restores neither.
        prefs.setMascotHeyBrisko(true);
        rig.voice.setTalking(true);
        shown->click();
        QVERIFY(!prefs.mascot());
        QVERIFY(!prefs.mascotSpeaks());
        QVERIFY(!prefs.mascotHeyBrisko());
        QVERIFY(!rig.voice.talking());
        for (QWidget* w : pane.findChildren<QWidget*>())
            if ((qobject_cast<QCheckBox*>(w) || qobject_cast<QPushButton*>(w)) && w != shown)
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        shown->click();
        QVERIFY(prefs.mascot());
        QVERIFY(!prefs.mascotSpeaks());
        QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("cry-tap"))->isEnabled());
    }

    void paneWake_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hey");
        QTest::addColumn<QString>("line");
        QTest::newRow("listening over a message") << true << "Das Mikrofon für «Hey Brisko» startet nicht." << true
                                                  << "Hört jetzt zu (Beta). Sag laut «Hey Brisko».";
        QTest::newRow("a problem") << false << "Spracherkennung ist gerade nicht verfügbar." << true
                                   << "Spracherkennung ist gerade nicht verfügbar.";
        QTest::newRow("starting") << false << QString() << true << "Startet das Zuhören…";
        QTest::newRow("off") << false << QString() << false << QString();
    }
    void paneWake()
    {
        QFETCH(bool, running);
        QFETCH(QString, message);
        QFETCH(bool, hey);
        QFETCH(QString, line);
        Rig rig(prefs);
        rig.ears.listening = running;
        rig.ears.said = message;
        const int& updates = rig.ears.updates;
        const int& notices = rig.ears.notices;
        prefs.setMascotHeyBrisko(hey);
        BriskoSettings pane(prefs, rig.voice, rig.sounds, rig.ears);
        auto* state = pane.findChild<QLabel*>(QStringLiteral("wakeState"));
        QCOMPARE(state->text(), line);
        QCOMPARE(updates + notices, 0); // showing the pane changes nothing
        auto* box = pane.findChild<QCheckBox*>(QStringLiteral("heyBrisko"));
        box->click();
        QCOMPARE(updates, 1);
        QCOMPARE(notices, hey ? 0 : 1); // the notice only when switched on
    }
};

QTEST_MAIN(TestMascotViews)
#include "tst_mascot_views.moc"

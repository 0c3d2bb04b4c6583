#pragma once

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "features/clipboard/clipboard_history.h"
#include "platform/fake/clipboard_watch_fake.h"
#include "platform/fake/sleep_watch_fake.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

/// A history on fakes: its own settings, clipboard, sleep, file and clock;
/// every toast it shows is kept.
struct ClipboardFixture {
    QTemporaryDir dir;
    std::unique_ptr<Defaults> store;
    std::unique_ptr<Prefs> prefs;
    FakeClipboardWatch* watch = nullptr;
    FakeSleepWatch* sleep = nullptr;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::unique_ptr<ClipboardHistory> history;
    QList<Toast> toasts;

    explicit ClipboardFixture(const QString& name)
    {
        store = std::make_unique<Defaults>(QStringLiteral("clipboard-test-") + name);
        store->removeAll();
        prefs = Prefs::makeForTesting(*store);
        SaveReport::resetForTesting();
        Toasts::setPresenter([this](const Toast& t, double) { toasts.append(t); });
        make();
    }
    ~ClipboardFixture() { Toasts::setPresenter({}); }

    QString file() const { return dir.filePath(QStringLiteral("pinned-clips.json")); }

    /// A fresh history on the same file (a restart).
    /// `available`, `notice`: as a session that cannot watch the clipboard.
    void make(bool available = true, const QString& notice = {})
    {
        history.reset();
        auto w = std::make_unique<FakeClipboardWatch>(available, notice);
        auto s = std::make_unique<FakeSleepWatch>();
        watch = w.get();
        sleep = s.get();
        history = std::make_unique<ClipboardHistory>(*prefs, std::move(w), std::move(s), file(), [this] { return now; });
    }

    void offerText(const QString& text)
    {
        ClipboardOffer o;
        o.kind = ClipboardOffer::Kind::text;
        o.formats = {QStringLiteral("UTF8_STRING")};
        o.text = text;
        watch->offer(o);
    }
};

/// Reference pictures for people to look at: written to tests/data/clipboard
/// when QUELLIX_UPDATE_REFERENCE=1.
inline void keepPicture(QWidget& widget, const char* name, const QColor& background)
{
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") != 1)
        return;
    // Rows added to a shown list appear on the next turn of the event loop.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QImage shot(widget.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(background);
    widget.render(&shot, {}, {}, QWidget::DrawChildren);
    shot.save(QDir(QStringLiteral(QUELLIX_TEST_DATA "/clipboard")).filePath(QString::fromLatin1(name)));
}

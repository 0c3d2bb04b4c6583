#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

class ClipboardHistory;

/// The clipboard history's card on the island's files page: the visible
/// items for a search, copying and pinning them, and the way to the
/// clipboard window. The history outlives the part. Main thread only.
class ClipboardIsland final : public IslandClipboard {
public:
    /// `openWindow` shows the clipboard window (the card's "Alle").
    ClipboardIsland(IslandReach<ClipboardHistory> history, std::function<void()> openWindow);

    void watch(QObject* context, std::function<void()> changed) override;
    QList<Clip> clips(const QString& query) const override;
    QString notice() const override;
    void copy(const QString& id, std::function<void(bool copied)> done) override;
    void togglePin(const QString& id) override;
    void openWindow() override;

private:
    IslandReach<ClipboardHistory> m_history;
    std::function<void()> m_openWindow;
};

QUELLIX_EXPORT_END

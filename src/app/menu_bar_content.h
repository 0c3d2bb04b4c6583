#pragma once

#include <QObject>

class QMenu;

/// The tray menu, rebuilt each time it opens so that it always shows the
/// current state. Main thread only.
class MenuBarContent final : public QObject {
    Q_OBJECT
public:
    explicit MenuBarContent(QObject* parent = nullptr);
    /// Fills the menu afresh (it is cleared first).
    void build(QMenu* menu);
};

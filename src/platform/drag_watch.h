#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Notices when another application starts a drag and drop, so the island can
/// put a drop target where the user may bring the files. Main thread only.
class DragWatch : public QObject {
    Q_OBJECT
public:
    /// The backend for this session: the X11 drag selection; elsewhere one
    /// that never reports a drag.
    static std::unique_ptr<DragWatch> create();

    virtual bool available() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool dragActive() const = 0;
    /// Where the drags of some programs never reach the island in this
    /// session, the sentence that tells the user so; empty where every drag
    /// on the screen does (or the session cannot tell).
    virtual QString unreachedNotice() const = 0;

Q_SIGNALS:
    /// A drag began (its source took the drag selection while a button was
    /// held) and ended (the button came up).
    void dragStarted();
    void dragEnded();
};

QUELLIX_EXPORT_END

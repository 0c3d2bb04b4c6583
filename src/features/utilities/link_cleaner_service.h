#pragma once

#include "kit/export.h"

#include <QMetaObject>
#include <QObject>

QUELLIX_EXPORT_BEGIN

class ClipboardHistory;
struct ClipboardOffer;
class Prefs;

/// Cleans tracking parameters from links other applications copy, while the
/// links module and automatic cleaning are both on. It listens to the
/// clipboard history's watch (no second watcher); marked copies (password
/// managers, transient content) are never read. Main thread only.
class LinkCleanerService final : public QObject {
    Q_OBJECT
public:
    static LinkCleanerService& shared();
    LinkCleanerService(Prefs& prefs, ClipboardHistory& history, QObject* parent = nullptr);

    /// Starts or stops watching as the settings say. What the clipboard
    /// holds when watching starts is left alone; the next copy counts.
    void update();
    /// Ends watching.
    void stopTimer();
    bool watching() const { return m_watching; }

private:
    void take(const ClipboardOffer& offer);

    Prefs& m_prefs;
    ClipboardHistory& m_history;
    QMetaObject::Connection m_connection;
    bool m_watching = false;
};

QUELLIX_EXPORT_END

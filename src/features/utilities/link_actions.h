#pragma once

#include "kit/export.h"

#include <QObject>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class ClipboardWatch;
class Prefs;
class QMimeData;

/// The link cleaner's menu command. Main thread only.
class LinkActions final : public QObject {
    Q_OBJECT
public:
    /// What the command does when there is no link to clean.
    using OpenPane = std::function<void()>;

    static LinkActions& shared();
    LinkActions(Prefs& prefs, ClipboardWatch& watch, OpenPane openPane, QObject* parent = nullptr);

    /// Cleans the copied link and says so in a toast; a link without
    /// tracking parameters stays on the clipboard as it is (with all its
    /// formats). Without a link, or with the module off, opens the pane.
    void cleanClipboard();
    /// The same on given clipboard contents (the system's are read above).
    void cleanClipboard(const QMimeData* current);

    /// `text` as the plain-text clipboard, with the password-manager and
    /// transient markers of `from` carried over.
    static QMimeData* cleanedCopy(const QString& text, const QMimeData* from);

private:
    Prefs& m_prefs;
    ClipboardWatch& m_watch;
    OpenPane m_openPane;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include "platform/clipboard_access.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QMimeData;

/// What the clipboard's owner offered at one change, as far as the history
/// needs it: the formats, and the one format it records, read within caps.
struct ClipboardOffer {
    enum class Kind {
        empty,   ///< nobody owns the clipboard any more
        marked,  ///< transient, concealed or generated: never recorded
        files,   ///< local files (paths exactly as offered)
        text,
        image,   ///< picture bytes in `imageFormat`
        other    ///< nothing the history records (or the owner did not answer)
    };
    Kind kind = Kind::empty;
    QStringList formats;
    QStringList paths;
    QString text;
    QByteArray image;
    QString imageFormat;
};
Q_DECLARE_METATYPE(ClipboardOffer)

/// The system clipboard, watched for changes made by other applications,
/// and written and emptied by this one. Changes are reported on the main
/// thread; the program's own writes are never reported. Main thread only.
class ClipboardWatch : public QObject {
    Q_OBJECT
public:
    /// The backend for this session: X11 selection events on a connection
    /// and thread of its own; elsewhere one that watches nothing (and says
    /// why under Wayland) but still writes through the toolkit.
    static std::unique_ptr<ClipboardWatch> create();
    /// Why this session lets no program watch the clipboard (the German
    /// notice); empty where create() can watch it.
    static QString sessionNotice();

    /// The bytes of one format, at most `cap` of them (more: nothing, unless
    /// `truncate`), or nothing when the owner refuses or does not answer.
    using Fetch = std::function<std::optional<QByteArray>(const QString& format, qint64 cap, bool truncate)>;
    /// What the history records of an owner offering `formats`: the one
    /// format it keeps is fetched alone (a marked copy: none at all).
    static ClipboardOffer readOffer(const QStringList& formats, const Fetch& fetch);

    /// Changes are reported at all.
    virtual bool available() const = 0;
    /// The German notice for the user when watching is impossible in this
    /// session; empty when it works or there is nothing to say.
    virtual QString notice() const = 0;
    virtual void start() = 0;
    /// Safe when not started; waits for a read in progress to give up.
    virtual void stop() = 0;
    /// Someone (this program included) owns the clipboard now.
    virtual bool hasContent() const = 0;
    /// Puts the data on the clipboard (the clipboard takes it), through
    /// ClipboardAccess; `done` hears whether the clipboard holds it.
    virtual void write(QMimeData* data, ClipboardAccess::Written done) = 0;
    /// Empties the clipboard.
    virtual void clear() = 0;

Q_SIGNALS:
    /// Another application changed the clipboard.
    void changed(const ClipboardOffer& offer);
};

QUELLIX_EXPORT_END

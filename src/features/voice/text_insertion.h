#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QClipboard>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <Qt>

#include <memory>
#include <optional>
#include <utility>

QUELLIX_EXPORT_BEGIN

class QMimeData;

/// What inserting text needs of the desktop besides the clipboard.
class InsertionKeys {
public:
    virtual ~InsertionKeys() = default;
    /// Synthetic keys reach other applications in this session.
    virtual bool available() = 0;
    virtual void post(Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    /// WM_CLASS class and instance of the focused window; empty when unknown.
    virtual std::pair<QString, QString> focusedClass() = 0;
};

/// Types text into the focused application the way a user would: the text
/// goes on the clipboard (marked so clipboard histories skip it) and Ctrl+V
/// is pressed. Terminals have no paste key in common but Shift+Insert, which
/// some read from the clipboard and most (xterm among them) from the primary
/// selection: there both hold the text. Each selection gets back what it held
/// before, every format of it, once the application has taken the text or
/// after a while; it is put back only while it still holds the typed text: a
/// copy (or a selection) made meanwhile stays. Calls in quick succession
/// share the first call's saved contents. Main thread only.
class TextInsertion final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        /// The least time before the old contents return.
        int settleMs = 500;
        /// After the application read the text, how long it may still take.
        int graceMs = 150;
        /// When the application never reads the text, the contents return anyway.
        int giveUpMs = 3000;
        /// The longest reading the clipboard may take; past it nothing is typed.
        /// Saving a selection another program holds (a terminal's, xclip's)
        /// asks it once per format: on a busy computer a second was too
        /// little, and the text the user asked for was refused.
        int readLimitMs = 3000;
        /// The most bytes of all formats together that are saved; past it nothing is typed.
        qint64 readCap = 64 * 1024 * 1024;
    };

    static TextInsertion& shared();
    TextInsertion(std::unique_ptr<InsertionKeys> keys, Timing timing);
    ~TextInsertion() override;

    /// Deletes `backspaces` characters before the insertion point (BackSpace
    /// presses), then pastes the text. False when nothing was typed; the
    /// user has then been told why.
    bool type(const QString& text, int backspaces = 0);

    /// A restore is pending.
    bool busy() const { return m_clipboard.saved || m_selection.saved; }

Q_SIGNALS:
    /// The pending restore ended: `restored` is false when a selection had
    /// changed hands meanwhile and was left alone.
    void finished(bool restored);

private:
    using Formats = QList<std::pair<QString, QByteArray>>;
    /// One selection borrowed for the typing.
    struct Borrowed {
        /// The user's contents while a restore is pending (an empty list:
        /// the selection was empty).
        std::optional<Formats> saved;
        QPointer<QMimeData> ours;
    };
    std::optional<Formats> save(QClipboard::Mode mode, QString* why) const;
    QMimeData* typed(const QString& text);
    void served();
    void check();
    void finish();
    /// False when the selection had changed hands and was left alone.
    static bool giveBack(QClipboard::Mode mode, Borrowed& borrowed);

    std::unique_ptr<InsertionKeys> m_keys;
    Timing m_timing;
    Borrowed m_clipboard;
    /// The primary selection, borrowed for terminals only.
    Borrowed m_selection;
    QElapsedTimer m_since;
    bool m_served = false;
    QTimer m_timer;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include <QClipboard>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class QImage;
class QMimeData;

/// What one read of the clipboard brought.
struct ClipboardRead {
    enum class Status {
        read,    ///< `data` holds a copy of what the clipboard had
        empty,   ///< the clipboard holds nothing (or nothing readable)
        refused  ///< the desktop did not let the program read it
    };
    Status status = Status::empty;
    std::shared_ptr<const QMimeData> data;

    /// The plain text of the copy; empty when there is none.
    QString text() const;
    /// The German sentence for an empty or refused read; empty when read.
    QString notice() const;
};

/// Every write to and read of the system clipboard. In an X11 session both
/// happen at once, as the toolkit does them. Under XWayland the compositor
/// lets an X program at the clipboard only while one of its windows has the
/// keyboard: there a window of ours takes it first when none has it, the
/// access waits (without blocking) until the compositor confirms, and the
/// keyboard goes back at once. Completions run on the main thread, at once
/// where nothing has to be waited for, and only while `context` lives.
/// Main thread only.
class ClipboardAccess : public QObject {
    Q_OBJECT
public:
    /// Whether the clipboard holds what was written.
    using Written = std::function<void(bool copied)>;
    using Reader = std::function<void(const ClipboardRead&)>;

    /// The access for this session (made on first use).
    static ClipboardAccess& shared();

    /// Puts `data` on the clipboard (it takes the data).
    virtual void write(QMimeData* data, QObject* context, Written done) = 0;
    void writeText(const QString& text, QObject* context, Written done);
    void writeImage(const QImage& image, QObject* context, Written done);
    /// The picture with the PNG file's own bytes: where the clipboard is
    /// served as PNG, a reader gets exactly the saved file.
    void writeImage(const QImage& image, const QByteArray& png, QObject* context, Written done);
    /// Reads the clipboard's text, taking the keyboard for it where the
    /// desktop wants that. Only text is asked of the owner: a picture or a
    /// file list on the clipboard is never transferred for it.
    virtual void readText(QObject* context, Reader done) = 0;
    /// The text as far as it can be read without taking the keyboard: for
    /// the reads the user did not ask for (a field filled in advance).
    /// Refused where a read would need the keyboard.
    virtual void peekText(QObject* context, Reader done) = 0;
    /// Empties the clipboard (ours only: another owner's stays).
    virtual void clear() = 0;
    /// Reads and writes happen now, without taking the keyboard first.
    virtual bool atOnce() const = 0;
    /// A write reported as done was seen on the clipboard as others see it.
    /// Where it was not (the compositor's side cannot be asked), a done
    /// write may still be missing there: "vielleicht nicht kopiert".
    virtual bool confirmsWrites() const = 0;

    /// For the synthetic paste, which runs only in X11 sessions, where
    /// writes happen at once: the toolkit's clipboard (or primary
    /// selection) as it is, whether it holds this object of ours, and the
    /// primary selection's writes.
    static const QMimeData* toolkitData(QClipboard::Mode mode);
    static bool holds(const QMimeData* data, QClipboard::Mode mode);
    static bool supportsSelection();
    static void writeSelection(QMimeData* data);
    static void clearSelection();
    /// The toolkit's clipboard text as it is (X11 sessions): only the text
    /// is asked of the owner.
    static QString toolkitText();

    /// For writes whose caller says nothing itself: a toast when refused.
    static Written sayIfRefused();
    /// "<what> kopiert" for a done write; where the desktop could not be
    /// asked back, "<what> vielleicht nicht kopiert".
    static QString copiedText(const QString& what);
    /// The sentences for a refused write, a refused and an empty read.
    static QString refusedWriteText();
    static QString refusedReadText();
    static QString emptyText();

Q_SIGNALS:
    /// The clipboard changed (anyone's change the toolkit saw).
    void changed();

protected:
    ClipboardAccess();
    /// A copy of the text the toolkit's clipboard holds now.
    static ClipboardRead readToolkitText();
};

/// The toolkit's clipboard at once: X11 sessions, and the offscreen
/// platform of the tests.
class DirectClipboardAccess final : public ClipboardAccess {
    Q_OBJECT
public:
    DirectClipboardAccess() = default;
    void write(QMimeData* data, QObject* context, Written done) override;
    void readText(QObject* context, Reader done) override;
    void peekText(QObject* context, Reader done) override { readText(context, std::move(done)); }
    void clear() override;
    bool atOnce() const override { return true; }
    /// In an X11 session the X server's clipboard is the one others read;
    /// under XWayland the compositor takes it over unseen by us.
    bool confirmsWrites() const override;
};

QUELLIX_EXPORT_END

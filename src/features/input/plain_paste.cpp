#include "features/input/plain_paste.h"

#include "core/toasts.h"

#include "platform/clipboard_access.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

namespace {

// Password managers mark secrets so that clipboard histories skip them; the
// plain text keeps the mark.
const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");

/// The text alone, telling when a window reads it.
class PlainText final : public QMimeData {
public:
    std::function<void()> onRead;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (onRead && mimeType.startsWith(QLatin1String("text/plain")))
            QMetaObject::invokeMethod(QCoreApplication::instance(), onRead, Qt::QueuedConnection);
        return QMimeData::retrieveData(mimeType, type);
    }
};

} // namespace

PlainPaste::PlainPaste(std::function<void()> paste, QObject* parent) : QObject(parent), m_paste(std::move(paste)) {}

PlainPaste::~PlainPaste()
{
    delete m_saved;
}

bool PlainPaste::perform()
{
    // The text goes on the clipboard, the paste key follows and the former
    // contents come back, all in one turn: where the desktop hands out the
    // clipboard only with the keyboard (which the paste key must find in
    // the window it is meant for), there is no such turn.
    if (!ClipboardAccess::shared().atOnce()) {
        Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"),
                           QStringLiteral("Ohne Formatierung einfügen: Der Desktop gibt Quellix die Zwischenablage gerade nicht her."), true),
                     6);
        return false;
    }
    const QMimeData* source = ClipboardAccess::toolkitData(QClipboard::Clipboard);
    if (m_plain && source == m_plain.data()) {
        // A second paste while the first waits: the text is already alone.
        // (Read here, it would count as the window's read.)
        m_paste();
        return true;
    }
    if (!source || !source->hasText() || source->text().isEmpty())
        return false;
    auto* saved = new QMimeData;
    for (const QString& format : source->formats())
        saved->setData(format, source->data(format));
    auto* plain = new PlainText;
    plain->setText(source->text());
    if (source->hasFormat(passwordHint))
        plain->setData(passwordHint, source->data(passwordHint));
    const quint64 round = ++m_round;
    // Called on the turn after the read returned: the answer went out with
    // the read (the text is copied into the window's property, then the
    // window is told), so the former contents may come back now.
    plain->onRead = [this, round] {
        if (round == m_round)
            restore();
    };
    delete m_saved;
    m_saved = saved;
    m_plain = plain;
    ClipboardAccess::shared().write(plain, this, {});
    m_paste();
    QTimer::singleShot(readLimit, this, [this, round] {
        if (round != m_round)
            return;
        // Nothing was pasted, and a window that reads now gets the former
        // contents with their formatting.
        const bool stillOurs = ClipboardAccess::holds(m_plain.data(), QClipboard::Clipboard);
        restore();
        if (stillOurs)
            Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), unreadText(), true), 6);
    });
    return true;
}

QString PlainPaste::unreadText()
{
    return QStringLiteral("Ohne Formatierung einfügen: Das Fenster hat den Text nicht innert zwei Sekunden gelesen. "
                          "Die Zwischenablage ist wieder wie vorher.");
}

void PlainPaste::restore()
{
    if (!m_saved)
        return;
    ++m_round;
    QMimeData* saved = m_saved;
    m_saved = nullptr;
    if (ClipboardAccess::holds(m_plain.data(), QClipboard::Clipboard))
        ClipboardAccess::shared().write(saved, this, {});
    else
        delete saved;
    m_plain = nullptr;
    Q_EMIT finished();
}

#include "features/input/plain_paste.h"

#include <QClipboard>
#include <QGuiApplication>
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* source = clipboard->mimeData(QClipboard::Clipboard);
    if (!source || !source->hasText() || source->text().isEmpty())
        return false;
    if (m_plain) {
        // A second paste while the first waits: the text is already alone.
        m_paste();
        return true;
    }
    auto* saved = new QMimeData;
    for (const QString& format : source->formats())
        saved->setData(format, source->data(format));
    auto* plain = new PlainText;
    plain->setText(source->text());
    if (source->hasFormat(passwordHint))
        plain->setData(passwordHint, source->data(passwordHint));
    const quint64 round = ++m_round;
    plain->onRead = [this, round] {
        // The answer goes out after the read returns; give it a moment.
        QTimer::singleShot(100, this, [this, round] {
            if (round == m_round)
                restore();
        });
    };
    delete m_saved;
    m_saved = saved;
    m_plain = plain;
    clipboard->setMimeData(plain, QClipboard::Clipboard);
    m_paste();
    QTimer::singleShot(readLimit, this, [this, round] {
        if (round == m_round)
            restore();
    });
    return true;
}

void PlainPaste::restore()
{
    if (!m_saved)
        return;
    ++m_round;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QMimeData* saved = m_saved;
    m_saved = nullptr;
    if (m_plain && clipboard->mimeData(QClipboard::Clipboard) == m_plain.data())
        clipboard->setMimeData(saved, QClipboard::Clipboard);
    else
        delete saved;
    m_plain = nullptr;
    Q_EMIT finished();
}

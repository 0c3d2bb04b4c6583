#include "features/voice/text_insertion.h"

#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "features/input/input_tools.h"
#include "features/voice/rules/text_insertion_rules.h"
#include "platform/window_system.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>

namespace {

/// The typed text on the clipboard; tells when an application asks for it.
class TypedText final : public QMimeData {
public:
    explicit TypedText(std::function<void()> onRead) : m_onRead(std::move(onRead)) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (m_onRead && format.startsWith(QLatin1String("text/")))
            m_onRead();
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void()> m_onRead;
};

class DesktopKeys final : public InsertionKeys {
public:
    bool available() override { return InputTools::shared().canPostKeys(); }
    void post(Qt::Key key, Qt::KeyboardModifiers modifiers) override { InputTools::shared().postKey(key, modifiers); }
    std::pair<QString, QString> focusedClass() override
    {
        WindowSystem& windows = WindowSystem::shared();
        if (const auto client = windows.client(windows.activeWindow()))
            return {client->wmClass, client->wmInstance};
        return {};
    }
};

void tell(const QString& text)
{
    Toasts::show(Toast(QStringLiteral("doc.on.clipboard"), text, true), 5);
}

} // namespace

TextInsertion& TextInsertion::shared()
{
    static auto* instance = new TextInsertion(std::make_unique<DesktopKeys>(), Timing{});
    return *instance;
}

TextInsertion::TextInsertion(std::unique_ptr<InsertionKeys> keys, Timing timing) : m_keys(std::move(keys)), m_timing(timing)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TextInsertion::check);
}

TextInsertion::~TextInsertion() = default;

std::optional<TextInsertion::Formats> TextInsertion::save(QString* why) const
{
    const QMimeData* current = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    Formats formats;
    if (!current)
        return formats;
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (const QString& format : current->formats()) {
        const QByteArray data = current->data(format);
        bytes += data.size();
        if (clock.elapsed() > m_timing.readLimitMs) {
            *why = tr("Die Zwischenablage antwortet nicht: der Text wurde nicht eingefügt.");
            return std::nullopt;
        }
        if (bytes > m_timing.readCap) {
            *why = tr("Die Zwischenablage ist zu gross zum Sichern: der Text wurde nicht eingefügt.");
            return std::nullopt;
        }
        formats.append({format, data});
    }
    return formats;
}

bool TextInsertion::type(const QString& text, int backspaces)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new TypedText([guard = QPointer<TextInsertion>(this)] {
        if (guard)
            guard->served();
    });
    data->setText(text);
    data->setData(QString::fromLatin1(ClipboardFormats::transientMarker), QByteArray());
    data->setData(QString::fromLatin1(ClipboardFormats::passwordHint), QByteArrayLiteral("secret"));

    if (!m_keys->available()) {
        // Nothing can press Ctrl+V here: the text stays where the user can paste it.
        clipboard->setMimeData(data, QClipboard::Clipboard);
        tell(tr("Der Text liegt in der Zwischenablage: hier kann Quellix keine Tasten senden."));
        return false;
    }
    if (!m_saved) {
        QString why;
        m_saved = save(&why);
        if (!m_saved) {
            delete data;
            tell(why);
            return false;
        }
    }
    m_ours = data;
    m_served = false;
    clipboard->setMimeData(data, QClipboard::Clipboard);

    for (int i = 0; i < backspaces; ++i)
        m_keys->post(Qt::Key_Backspace, Qt::NoModifier);
    const auto [wmClass, wmInstance] = m_keys->focusedClass();
    const Qt::KeyboardModifiers paste = TextInsertionRules::isTerminal(wmClass, wmInstance) ? Qt::ControlModifier | Qt::ShiftModifier
                                                                                            : Qt::ControlModifier;
    m_keys->post(Qt::Key_V, paste);
    m_since.start();
    m_timer.start(m_timing.settleMs);
    return true;
}

void TextInsertion::served()
{
    if (!m_saved || m_served)
        return;
    m_served = true;
    // Give the application a moment to finish reading before the old contents come back.
    const qint64 remaining = std::max<qint64>(m_timing.settleMs - m_since.elapsed(), m_timing.graceMs);
    if (!m_timer.isActive() || m_timer.remainingTime() < remaining)
        m_timer.start(int(remaining));
}

void TextInsertion::check()
{
    if (!m_saved)
        return;
    if (m_served || m_since.elapsed() >= m_timing.giveUpMs) {
        finish();
        return;
    }
    m_timer.start(std::max(1, int(std::min<qint64>(50, m_timing.giveUpMs - m_since.elapsed()))));
}

void TextInsertion::finish()
{
    const Formats saved = *m_saved;
    m_saved.reset();
    m_timer.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool ours = m_ours && clipboard->mimeData(QClipboard::Clipboard) == m_ours.data();
    m_ours.clear();
    if (!ours) {
        Q_EMIT finished(false);
        return;
    }
    if (saved.isEmpty()) {
        clipboard->clear(QClipboard::Clipboard);
    } else {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : saved)
            data->setData(format, bytes);
        clipboard->setMimeData(data, QClipboard::Clipboard);
    }
    Q_EMIT finished(true);
}

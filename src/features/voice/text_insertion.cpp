#include "features/voice/text_insertion.h"

#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "features/input/input_tools.h"
#include "features/voice/rules/text_insertion_rules.h"
#include "platform/window_system.h"

#include "platform/clipboard_access.h"

#include <QClipboard>
#include <QMimeData>

#include <functional>
#include <utility>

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

std::optional<TextInsertion::Formats> TextInsertion::save(QClipboard::Mode mode, QString* why) const
{
    const QMimeData* current = ClipboardAccess::toolkitData(mode);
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

QMimeData* TextInsertion::typed(const QString& text)
{
    auto* data = new TypedText([guard = QPointer<TextInsertion>(this)] {
        if (guard)
            guard->served();
    });
    data->setText(text);
    data->setData(QString::fromLatin1(ClipboardFormats::transientMarker), QByteArray());
    data->setData(QString::fromLatin1(ClipboardFormats::passwordHint), QByteArrayLiteral("secret"));
    return data;
}

bool TextInsertion::type(const QString& text, int backspaces)
{
    if (!m_keys->available()) {
        // Nothing can press Ctrl+V here: the text stays where the user can paste it.
        ClipboardAccess::shared().write(typed(text), this, [](bool copied) {
            tell(copied ? tr("Der Text liegt in der Zwischenablage: hier kann Quellix keine Tasten senden.")
                        : tr("Der Text wurde nicht eingefügt: Hier kann Quellix keine Tasten senden, und der Desktop lässt "
                             "Quellix gerade nicht in die Zwischenablage schreiben."));
        });
        return false;
    }
    const auto [wmClass, wmInstance] = m_keys->focusedClass();
    const bool terminal = TextInsertionRules::isTerminal(wmClass, wmInstance);
    // Shift+Insert is the one paste key terminals share; where there is no
    // primary selection for it to read, Ctrl+Shift+V is the likelier one.
    const bool viaSelection = terminal && ClipboardAccess::supportsSelection();

    // Nothing is borrowed unless everything that is borrowed could be saved.
    std::optional<Formats> clipboardSaved;
    std::optional<Formats> selectionSaved;
    QString why;
    if (!m_clipboard.saved && !(clipboardSaved = save(QClipboard::Clipboard, &why))) {
        tell(why);
        return false;
    }
    if (viaSelection && !m_selection.saved && !(selectionSaved = save(QClipboard::Selection, &why))) {
        tell(why);
        return false;
    }
    if (clipboardSaved)
        m_clipboard.saved = std::move(clipboardSaved);
    if (selectionSaved)
        m_selection.saved = std::move(selectionSaved);

    m_served = false;
    m_clipboard.ours = typed(text);
    // Synthetic keys exist in X11 sessions only, where the write is done
    // when it returns.
    ClipboardAccess::shared().write(m_clipboard.ours.data(), this, {});
    if (viaSelection) {
        m_selection.ours = typed(text);
        ClipboardAccess::writeSelection(m_selection.ours.data());
    }

    for (int i = 0; i < backspaces; ++i)
        m_keys->post(Qt::Key_Backspace, Qt::NoModifier);
    if (viaSelection)
        m_keys->post(Qt::Key_Insert, Qt::ShiftModifier);
    else
        m_keys->post(Qt::Key_V, terminal ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    m_since.start();
    m_timer.start(m_timing.settleMs);
    return true;
}

void TextInsertion::served()
{
    if (!busy() || m_served)
        return;
    m_served = true;
    // Give the application a moment to finish reading before the old contents come back.
    const qint64 remaining = std::max<qint64>(m_timing.settleMs - m_since.elapsed(), m_timing.graceMs);
    if (!m_timer.isActive() || m_timer.remainingTime() < remaining)
        m_timer.start(int(remaining));
}

void TextInsertion::check()
{
    if (!busy())
        return;
    if (m_served || m_since.elapsed() >= m_timing.giveUpMs) {
        finish();
        return;
    }
    m_timer.start(std::max(1, int(std::min<qint64>(50, m_timing.giveUpMs - m_since.elapsed()))));
}

bool TextInsertion::giveBack(QClipboard::Mode mode, Borrowed& borrowed)
{
    if (!borrowed.saved)
        return true;
    const Formats saved = *std::exchange(borrowed.saved, std::nullopt);
    const bool ours = ClipboardAccess::holds(borrowed.ours.data(), mode);
    borrowed.ours.clear();
    if (!ours)
        return false;
    ClipboardAccess& access = ClipboardAccess::shared();
    if (saved.isEmpty()) {
        if (mode == QClipboard::Selection)
            ClipboardAccess::clearSelection();
        else
            access.clear();
    } else {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : saved)
            data->setData(format, bytes);
        if (mode == QClipboard::Selection)
            ClipboardAccess::writeSelection(data);
        else
            access.write(data, nullptr, {});
    }
    return true;
}

void TextInsertion::finish()
{
    m_timer.stop();
    const bool clipboardBack = giveBack(QClipboard::Clipboard, m_clipboard);
    const bool selectionBack = giveBack(QClipboard::Selection, m_selection);
    Q_EMIT finished(clipboardBack && selectionBack);
}

#include "app/windows.h"
#include "core/prefs_keys.h"

#include "app/product_settings_shell.h"
#include "app/window_behavior.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "settings/settings_root.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using Windows::Kind;

struct Registry {
    QHash<Kind, QWidget*> open;
    QHash<Kind, Windows::ContentFactory> content;
    QHash<Kind, std::function<QString()>> titles;
    std::function<void(Kind)> closedHook;
};

Registry& registry()
{
    static Registry r;
    return r;
}

const char* const kRaw[] = {"welcome", "today", "agent", "settings", "clipboard", "scratchpad", "imageEditor", "camera"};

/// The settings key under which a kind keeps its window frame, for the kinds
/// that remember where the user left them.
std::optional<QString> frameKey(Kind kind)
{
    switch (kind) {
    case Kind::agent: return QString::fromLatin1(SettingsKey::windowsAgentFrame);
    case Kind::settings: return QString::fromLatin1(SettingsKey::windowsSettingsFrame);
    default: return std::nullopt;
    }
}

void forget(QWidget* window);

/// A registry window: tells the registry when it closes.
class RegistryWindow final : public QWidget {
public:
    explicit RegistryWindow(Kind kind) : m_kind(kind)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(Windows::rawValue(kind));
    }
    Kind kind() const { return m_kind; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (const auto key = frameKey(m_kind))
            Defaults::standard().set(*key, saveGeometry());
        QWidget::closeEvent(event);
        if (event->isAccepted())
            forget(this);
    }

private:
    Kind m_kind;
};

void forget(QWidget* window)
{
    const auto kind = Windows::fromRawValue(window->objectName());
    if (!kind)
        return;
    Registry& r = registry();
    if (r.open.value(*kind) != window)
        return;
    r.open.remove(*kind);
    if (r.closedHook)
        r.closedHook(*kind);
}

/// The content a kind has unless another is registered.
QWidget* builtInContent(Kind kind)
{
    if (kind == Kind::settings) {
        static ProductSettingsShell shell;
        return new SettingsRoot(SettingsNavigation::shared(), Prefs::shared(), shell);
    }
    return nullptr;
}

QWidget* placeholder()
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(QStringLiteral("Dieses Fenster kommt mit seiner Funktion."));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    widget->setMinimumSize(360, 200);
    return widget;
}

void bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

const QList<Kind>& Windows::allKinds()
{
    static const QList<Kind> kinds{Kind::welcome,   Kind::today,      Kind::agent,       Kind::settings,
                                   Kind::clipboard, Kind::scratchpad, Kind::imageEditor, Kind::camera};
    return kinds;
}

QString Windows::rawValue(Kind kind) { return QString::fromLatin1(kRaw[int(kind)]); }

std::optional<Kind> Windows::fromRawValue(const QString& raw)
{
    for (Kind kind : allKinds()) {
        if (raw == QLatin1String(kRaw[int(kind)]))
            return kind;
    }
    return std::nullopt;
}

QString Windows::title(Kind kind)
{
    if (const auto provider = registry().titles.value(kind))
        return provider();
    switch (kind) {
    case Kind::welcome: return QStringLiteral("Willkommen bei Quellix");
    case Kind::today: return QStringLiteral("Heute");
    case Kind::agent: return QStringLiteral("Claude Code");
    case Kind::settings: return SettingsNavigation::initialPage().windowTitle();
    case Kind::clipboard: return QStringLiteral("Zwischenablage");
    case Kind::scratchpad: return QStringLiteral("Notizblock");
    case Kind::imageEditor: return QStringLiteral("Bild bearbeiten");
    case Kind::camera: return QStringLiteral("Kamera-Spiegel");
    }
    return {};
}

void Windows::setContent(Kind kind, ContentFactory factory) { registry().content.insert(kind, std::move(factory)); }

bool Windows::hasContent(Kind kind) { return bool(registry().content.value(kind)); }

void Windows::setTitleProvider(Kind kind, std::function<QString()> provider)
{
    registry().titles.insert(kind, std::move(provider));
}

void Windows::setClosedHook(std::function<void(Kind)> hook) { registry().closedHook = std::move(hook); }

QSize Windows::agentContentSize(std::optional<QSize> available)
{
    const int width = available ? available->width() - 40 : 940;
    const int height = available ? available->height() - 60 : 540;
    return {std::min(width, 980), std::min(height, 600)};
}

void Windows::show(Kind kind)
{
    Registry& r = registry();
    if (QWidget* existing = r.open.value(kind)) {
        bringForward(existing);
        return;
    }
    auto* window = new RegistryWindow(kind);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    const ContentFactory factory = r.content.value(kind);
    QWidget* content = factory ? factory() : builtInContent(kind);
    layout->addWidget(content ? content : placeholder());
    WindowHook::install(window);
    Themed::apply(window);
    window->setWindowTitle(title(kind));

    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;
    if (kind == Kind::welcome || kind == Kind::settings)
        flags = (flags & ~Qt::WindowMinimizeButtonHint) | Qt::CustomizeWindowHint;
    window->setWindowFlags(flags);

    // The welcome's steps are laid out for one size: a window of that size
    // alone, which tiling managers (sway) float instead of stretching it.
    if (kind == Kind::welcome)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    switch (kind) {
    case Kind::agent: {
        QScreen* screen = WindowBehavior::screenWithMouse();
        window->setMinimumSize(820, 460);
        window->resize(agentContentSize(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt));
        break;
    }
    case Kind::camera:
        window->resize(360, 270);
        break;
    case Kind::settings:
        window->resize(SettingsRoot::defaultSize());
        break;
    default:
        break;
    }
    r.open.insert(kind, window);
    WindowBehavior::centreOnScreenWithMouse(window);
    // A remembered frame wins over the centred default.
    if (const auto key = frameKey(kind)) {
        if (const auto frame = Defaults::standard().data(*key))
            window->restoreGeometry(*frame);
    }
    bringForward(window);
}

void Windows::close(Kind kind)
{
    if (QWidget* window = registry().open.value(kind))
        window->close();
}

void Windows::retitle(Kind kind, const QString& text)
{
    if (QWidget* window = registry().open.value(kind))
        window->setWindowTitle(text);
}

QWidget* Windows::window(Kind kind) { return registry().open.value(kind); }

bool Windows::isOpen(Kind kind) { return registry().open.contains(kind); }

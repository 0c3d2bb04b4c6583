#include "platform/freedesktop/portal_desktop_settings.h"

#include "core/run.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

Q_LOGGING_CATEGORY(lcDesktop, "ch.tarnwick.quellix.desktop")

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kdeGeneral = QStringLiteral("org.kde.kdeglobals.General");
const QString kdeKde = QStringLiteral("org.kde.kdeglobals.KDE");

/// The old Read method wraps the value in a second variant; take off every layer.
QVariant unwrap(QVariant value)
{
    for (int i = 0; i < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<double> unitNumber(double v)
{
    if (!std::isfinite(v) || v < 0 || v > 1)
        return std::nullopt;
    return v;
}

/// accent-color is (ddd) in 0...1; anything outside means "not set".
std::optional<QColor> portalColor(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    double r = -1, g = -1, b = -1;
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    const auto ur = unitNumber(r), ug = unitNumber(g), ub = unitNumber(b);
    if (!ur || !ug || !ub)
        return std::nullopt;
    return QColor::fromRgbF(float(*ur), float(*ug), float(*ub));
}

/// KDE writes "r,g,b" (0...255) or, rarely, "#rrggbb".
std::optional<QColor> kdeColor(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'#')) {
        const QColor c = QColor::fromString(text);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }
    const QStringList parts = text.split(u',');
    if (parts.size() < 3)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 255)
            return std::nullopt;
    }
    return QColor(channels[0], channels[1], channels[2]);
}

} // namespace

PortalDesktopSettings::PortalDesktopSettings(QObject* parent) : DesktopSettings(parent)
{
    // Connecting to the session bus waits for it: not while the program
    // puts its first window on the screen. The portal's answers come later
    // in any case; until then the defaults hold.
    QMetaObject::invokeMethod(this, &PortalDesktopSettings::connectToPortal, Qt::QueuedConnection);
}

void PortalDesktopSettings::connectToPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        readFromGsettings(QStringLiteral("color-scheme"));
        readFromGsettings(QStringLiteral("enable-animations"));
        return;
    }
    const bool listening = bus.connect(service, objectPath, interface, QStringLiteral("SettingChanged"), this,
                                       SLOT(settingChanged(QDBusMessage)));
    if (!listening)
        qCWarning(lcDesktop) << "cannot follow portal settings:" << bus.lastError().message();
    readAll();
}

std::optional<QColor> PortalDesktopSettings::accentColor() const
{
    return m_portalAccent ? m_portalAccent : m_kdeAccent;
}

void PortalDesktopSettings::readAll()
{
    const QList<std::pair<QString, QString>> keys = {
        {appearance, QStringLiteral("color-scheme")},
        {appearance, QStringLiteral("contrast")},
        {appearance, QStringLiteral("accent-color")},
        {gnomeInterface, QStringLiteral("enable-animations")},
        {kdeGeneral, QStringLiteral("AccentColor")},
        {kdeKde, QStringLiteral("AnimationDurationFactor")},
    };
    for (const auto& entry : keys) {
        // Named copies: clang 14 cannot capture a structured binding.
        const QString ns = entry.first;
        const QString key = entry.second;
        QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("Read"));
        call << ns << key;
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                qCDebug(lcDesktop) << "portal has no" << ns << key;
                if (key == u"color-scheme" || key == u"enable-animations")
                    readFromGsettings(key);
                return;
            }
            take(ns, key, reply.arguments().constFirst());
        });
    }
}

void PortalDesktopSettings::readFromGsettings(const QString& key)
{
    // Not while the program starts: a process start there costs every user
    // without a portal; the window is drawn in the default look first.
    QTimer::singleShot(gsettingsDelayMs, this, [this, key] { runGsettings(key); });
}

void PortalDesktopSettings::runGsettings(const QString& key)
{
    const QString gsettings = Run::which(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    Run::async(gsettings, {QStringLiteral("get"), gnomeInterface, key}, 3.0, Run::Locale::c, this, [this, key](const Run::Result& result) {
        if (result.status != 0)
            return;
        // gsettings prints GVariant text: 'prefer-dark', true.
        QString value = result.output.trimmed();
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        if (key == u"color-scheme")
            take(appearance, key, QVariant::fromValue(uint(value == u"prefer-dark" ? 1 : value == u"prefer-light" ? 2 : 0)));
        else if (value == u"true" || value == u"false")
            take(gnomeInterface, key, value == u"true");
    });
}

void PortalDesktopSettings::settingChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3)
        return;
    take(args[0].toString(), args[1].toString(), args[2]);
}

void PortalDesktopSettings::take(const QString& nameSpace, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    const auto setFlag = [](bool& field, bool next, auto signal, PortalDesktopSettings* self) {
        if (field == next)
            return;
        field = next;
        Q_EMIT(self->*signal)();
    };
    if (nameSpace == appearance && key == u"color-scheme") {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        if (ok) {
            setFlag(m_dark, scheme == 1, &DesktopSettings::darkModeChanged, this);
            setFlag(m_light, scheme == 2, &DesktopSettings::lightSchemeChanged, this);
        }
    } else if (nameSpace == appearance && key == u"contrast") {
        bool ok = false;
        const uint contrast = value.toUInt(&ok);
        if (ok)
            setFlag(m_contrast, contrast == 1, &DesktopSettings::increaseContrastChanged, this);
    } else if (nameSpace == appearance && key == u"accent-color") {
        const auto before = accentColor();
        m_portalAccent = portalColor(value);
        if (accentColor() != before)
            Q_EMIT accentColorChanged();
    } else if (nameSpace == kdeGeneral && key == u"AccentColor") {
        const auto before = accentColor();
        m_kdeAccent = kdeColor(value);
        if (accentColor() != before)
            Q_EMIT accentColorChanged();
    } else if (nameSpace == gnomeInterface && key == u"enable-animations") {
        if (value.userType() != QMetaType::Bool)
            return;
        const bool before = reduceMotion();
        m_gnomeAnimations = value.toBool();
        if (reduceMotion() != before)
            Q_EMIT reduceMotionChanged();
    } else if (nameSpace == kdeKde && key == u"AnimationDurationFactor") {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (!ok || !std::isfinite(factor))
            return;
        const bool before = reduceMotion();
        m_kdeNoAnimations = factor <= 0;
        if (reduceMotion() != before)
            Q_EMIT reduceMotionChanged();
    }
}

PortalDesktopSettings::Desktop PortalDesktopSettings::currentDesktop()
{
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(u"GNOME", Qt::CaseInsensitive) == 0)
            return Desktop::gnome;
        if (name.compare(u"KDE", Qt::CaseInsensitive) == 0)
            return Desktop::kde;
    }
    return Desktop::other;
}

bool PortalDesktopSettings::canSwitch() const
{
    switch (currentDesktop()) {
    case Desktop::gnome: return !Run::which(QStringLiteral("gsettings")).isEmpty();
    case Desktop::kde: return !Run::which(QStringLiteral("plasma-apply-colorscheme")).isEmpty();
    case Desktop::other: break;
    }
    return false;
}

void PortalDesktopSettings::setDarkMode(bool dark, Done done)
{
    switch (currentDesktop()) {
    case Desktop::gnome:
        runSteps({{QStringLiteral("gsettings"), QStringLiteral("set"), gnomeInterface, QStringLiteral("color-scheme"),
                   dark ? QStringLiteral("prefer-dark") : QStringLiteral("default")}},
                 darkModeFailedText(), std::move(done), true);
        return;
    case Desktop::kde:
        runSteps({{QStringLiteral("plasma-apply-colorscheme"), dark ? QStringLiteral("BreezeDark") : QStringLiteral("BreezeLight")}},
                 darkModeFailedText(), std::move(done), true);
        return;
    case Desktop::other:
        break;
    }
    setMessage(notAvailableText());
    if (done)
        done(notAvailableText());
}

void PortalDesktopSettings::setWallpaper(const QString& path, Done done)
{
    // An absolute path never reads as an option of the tool.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString uri = QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
    switch (currentDesktop()) {
    case Desktop::gnome: {
        const QString schema = QStringLiteral("org.gnome.desktop.background");
        runSteps({{QStringLiteral("gsettings"), QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri},
                  {QStringLiteral("gsettings"), QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), uri}},
                 wallpaperFailedText(), std::move(done), false);
        return;
    }
    case Desktop::kde:
        runSteps({{QStringLiteral("plasma-apply-wallpaperimage"), absolute}}, wallpaperFailedText(), std::move(done), false);
        return;
    case Desktop::other:
        break;
    }
    setMessage(notAvailableText());
    if (done)
        done(notAvailableText());
}

/// Runs the argv lists one after another; the first failure ends the chain.
void PortalDesktopSettings::runSteps(QList<QStringList> steps, QString failure, Done done, bool clears)
{
    if (steps.isEmpty()) {
        if (clears)
            setMessage(QString());
        if (done)
            done(QString());
        return;
    }
    QStringList argv = steps.takeFirst();
    const QString program = Run::which(argv.takeFirst());
    if (program.isEmpty()) {
        setMessage(notAvailableText());
        if (done)
            done(notAvailableText());
        return;
    }
    Run::async(program, argv, 3.0, Run::Locale::user, this,
               [this, steps = std::move(steps), failure, done = std::move(done), clears](const Run::Result& result) mutable {
                   if (result.status != 0) {
                       qCWarning(lcDesktop) << "desktop switch failed with status" << result.status;
                       setMessage(failure);
                       if (done)
                           done(failure);
                       return;
                   }
                   runSteps(std::move(steps), std::move(failure), std::move(done), clears);
               });
}

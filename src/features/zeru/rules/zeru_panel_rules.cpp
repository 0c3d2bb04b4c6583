#include "features/zeru/rules/zeru_panel_rules.h"

#include <utility>

#include <algorithm>
#include <cmath>

namespace ZeruPanelRules {

using ZeruEngine::Kind;

namespace {

bool exactly(const Kinds& kinds, Kind kind) { return kinds.size() == 1 && kinds.contains(kind); }

bool within(const Kinds& kinds, std::initializer_list<Kind> allowed)
{
    for (Kind k : kinds) {
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
            return false;
    }
    return true;
}

/// A number in C notation, the whole text; nothing for anything else
/// (also infinities and NaN, which the user cannot mean).
std::optional<double> plainNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

Mode mode(bool busy, bool hasResults, bool hasError, bool showTools)
{
    if (busy)
        return Mode::busy;
    if (hasResults || hasError)
        return Mode::result;
    return showTools ? Mode::tools : Mode::targets;
}

QString fileSummary(const QList<QUrl>& files)
{
    return files.size() == 1 ? files.first().fileName() : QString::number(files.size()) + QStringLiteral(" Dateien");
}

void AltLatch::reset(bool held)
{
    m_held = held;
    m_latched = false;
    m_alone = false;
}

void AltLatch::press()
{
    if (m_held)
        return;
    m_held = true;
    m_alone = true;
}

void AltLatch::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (std::exchange(m_alone, false))
        m_latched = !m_latched;
}

void AltLatch::other()
{
    m_alone = false;
}

QString hint(const AltLatch& alt)
{
    if (alt.latched())
        return QStringLiteral("Werkzeuge · Alt tippen: zurück");
    if (alt.held())
        return QStringLiteral("Werkzeuge");
    return QStringLiteral("Alt tippen für Werkzeuge");
}

QString resultTitle(const QList<QUrl>& results)
{
    return QStringLiteral("Fertig: ")
        + (results.size() == 1 ? results.first().fileName() : QString::number(results.size()) + QStringLiteral(" Dateien"));
}

QList<Card> cards(qsizetype files, const Kinds& kinds)
{
    QList<Card> out;
    if (files < 1)
        return out;
    if (exactly(kinds, Kind::image))
        out << Card::webImage << Card::sendImage;
    if (within(kinds, {Kind::image, Kind::pdf}))
        out << Card::print;
    if (within(kinds, {Kind::video, Kind::audio}))
        out << Card::webMedia << Card::sendMedia;
    return out;
}

CardText cardText(Card card)
{
    switch (card) {
    case Card::webImage:
        return {QStringLiteral("globe"), QStringLiteral("Für das Web"), QStringLiteral("JPEG, 2000 px")};
    case Card::sendImage:
        return {QStringLiteral("paperplane"), QStringLiteral("Zum Senden"), QStringLiteral("Klein, 1600 px")};
    case Card::print:
        return {QStringLiteral("printer"), QStringLiteral("Zum Drucken"), QStringLiteral("PDF")};
    case Card::webMedia:
        return {QStringLiteral("globe"), QStringLiteral("Für das Web"), QStringLiteral("MP4, 1080p")};
    case Card::sendMedia:
        return {QStringLiteral("paperplane"), QStringLiteral("Zum Senden"), QStringLiteral("MP4, 720p")};
    }
    return {};
}

QList<FormatButton> formatButtons(qsizetype files, const Kinds& kinds, const QList<ZeruEngine::ImageFormat>& writable)
{
    using A = FormatButton::Action;
    QList<FormatButton> out;
    const bool some = files > 0;
    if (offersImageFormats(files, kinds)) {
        for (ZeruEngine::ImageFormat f : writable)
            out.append({A::convert, ZeruEngine::rawValue(f), f});
        out.append({A::upscale2, QStringLiteral("Hochskalieren 2×")});
        out.append({A::upscale4, QStringLiteral("4×")});
    }
    if (exactly(kinds, Kind::video))
        out.append({A::upscaleVideo, QStringLiteral("Hochskalieren (bis 4K)")});
    if (some && within(kinds, {Kind::image, Kind::pdf}))
        out.append({A::pdf, files == 1 ? QStringLiteral("PDF") : QStringLiteral("Ein PDF")});
    if (some && within(kinds, {Kind::video, Kind::audio})) {
        if (kinds.contains(Kind::video)) {
            out.append({A::mp4, QStringLiteral("MP4")});
            out.append({A::mov, QStringLiteral("MOV")});
        }
        out.append({A::m4a, QStringLiteral("M4A")});
    }
    return out;
}

bool offersImageFormats(qsizetype files, const Kinds& kinds) { return files > 0 && exactly(kinds, Kind::image); }

bool showsJoinRow(qsizetype files, const Kinds& kinds) { return files >= 2 && exactly(kinds, Kind::video); }

QString joinTitle(qsizetype files)
{
    return QStringLiteral("Zu einem Film verbinden (") + QString::number(files) + QStringLiteral(" Clips)");
}

QList<Tool> tools(qsizetype files, const Kinds& kinds)
{
    QList<Tool> out;
    if (files > 0 && exactly(kinds, Kind::image))
        out << Tool::imageTools;
    if (kinds.contains(Kind::video))
        out << Tool::trim;
    if (files == 1 && exactly(kinds, Kind::pdf))
        out << Tool::split;
    if (out.isEmpty())
        out << Tool::none;
    return out;
}

std::optional<double> shrinkSize(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto value = plainNumber(t);
    if (!value || !ZeruEngine::byteLimit(*value))
        return std::nullopt;
    return value;
}

std::optional<double> trimValue(const QString& text) { return plainNumber(text); }

} // namespace ZeruPanelRules

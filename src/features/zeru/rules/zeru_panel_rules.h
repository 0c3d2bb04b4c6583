#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the conversion panel offers for the loaded files: its mode, the
/// cards, the format row, the tools, and how the typed fields are read. Pure;
/// any thread.
namespace ZeruPanelRules {

using Kinds = QSet<ZeruEngine::Kind>;

enum class Mode { busy, result, tools, targets };
Mode mode(bool busy, bool hasResults, bool hasError, bool showTools);

/// The header's summary: the only file's name, else "n Dateien".
QString fileSummary(const QList<QUrl>& files);
/// Whether the tools show, from the Alt key: while it is held, and after a
/// tap (Alt pressed and let go with no other key or button between) until
/// the next tap or the panel closes. Holding alone is not enough on Linux:
/// the window manager takes Alt+click for itself, so a tool clicked while
/// Alt is held never hears of the click. Reports from two sources (the
/// window's key events and the session's raw keys) may tell of the same
/// press: each step is harmless to repeat.
class AltLatch final {
public:
    /// The panel came on screen with Alt up or down (not a tap once let go:
    /// the press started elsewhere); an earlier tap is forgotten.
    void reset(bool held);
    void press();
    /// A tap switches the latch.
    void release();
    /// Another key or a mouse button went down: while Alt is held, this
    /// press is no tap.
    void other();
    bool held() const { return m_held; }
    bool latched() const { return m_latched; }
    bool showsTools() const { return m_held || m_latched; }

private:
    bool m_held = false;
    bool m_latched = false;
    /// Alt is held and nothing else happened since it went down.
    bool m_alone = false;
};

/// The header's hint: how to reach the tools, while they are away; how to
/// put them away, while a tap keeps them; "Werkzeuge" while Alt is held.
QString hint(const AltLatch& alt);
/// "Fertig: name" for one result, else "Fertig: n Dateien".
QString resultTitle(const QList<QUrl>& results);
inline constexpr const char* resultNote = "Neben dem Original abgelegt. Nichts wurde überschrieben.";

/// The cards of the targets mode, in order.
enum class Card { webImage, sendImage, print, webMedia, sendMedia };
QList<Card> cards(qsizetype files, const Kinds& kinds);
struct CardText {
    QString symbol;
    QString title;
    QString subtitle;
};
CardText cardText(Card card);

/// The buttons of the format row after its label, in order.
struct FormatButton {
    enum class Action { convert, upscale2, upscale4, upscaleVideo, pdf, mp4, mov, m4a };
    Action action;
    QString title;
    /// For convert.
    ZeruEngine::ImageFormat format = ZeruEngine::ImageFormat::jpeg;
};
QList<FormatButton> formatButtons(qsizetype files, const Kinds& kinds, const QList<ZeruEngine::ImageFormat>& writable);
/// Whether the format row offers the image formats this system writes (only
/// images are loaded).
bool offersImageFormats(qsizetype files, const Kinds& kinds);

/// The join-videos row: two or more files, all videos.
bool showsJoinRow(qsizetype files, const Kinds& kinds);
/// "Zu einem Film verbinden (n Clips)".
QString joinTitle(qsizetype files);

/// The children of the tools mode, in order.
enum class Tool { imageTools, trim, split, none };
QList<Tool> tools(qsizetype files, const Kinds& kinds);

/// The shrink field: a decimal comma is accepted; nothing for text that is
/// no number, a size not above 0, or one whose byte count does not fit.
std::optional<double> shrinkSize(const QString& text);
/// The trim fields, read with a decimal point only; empty or unreadable text
/// gives nothing (the caller uses 0 for the start, the file's end for the end).
std::optional<double> trimValue(const QString& text);

} // namespace ZeruPanelRules

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"
#include "kit/toast.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Rules of the open island's content: which card takes the content column,
/// the outline metrics, the band, the drop zones and the small texts of the
/// reminder card and the files page. Pure; any thread.
namespace IslandContent {

/// What the content column shows, in order of precedence.
enum class Main { dropZones, agentRequest, reminder, screenshot, assistant, zeru, page };

/// The observed state the choice depends on.
struct Inputs {
    bool dragging = false;
    bool agentPending = false;
    bool reminderDue = false;
    bool screenshot = false;
    bool assistantVisible = false;
    bool assistantModule = false;
    bool zeruFiles = false;
};

/// The first card that applies, or the page.
Main choose(const Inputs& in);
/// True when no card (and no drop zone) is shown.
bool showsPages(const Inputs& in);

/// Width of the open body: 648 with pages, 520 with a card or the drop zones.
int openWidth(bool showsPages);

/// The flare at the top corners and the content inset, in whole points.
/// `attention` is "near, urgent wings, activity wings or the progress line".
int shoulder(bool open, double notchHeight, bool attention);
/// Bottom corner radius of the island outline.
int bottomRadius(bool open, double notchHeight);

/// A measured open size is written only when width or height moved by more
/// than one point.
bool sizeWorthWriting(const QSizeF& stored, const QSizeF& measured);

/// How many kept notices the open island lists below the content.
inline constexpr int noticeLines = 3;

// Band

/// The band is at least 32 points high, else level with the notch.
double bandHeight(double notchHeight);
/// Smallest tab width beside the notch: ⌊W ÷ n⌋ limited to 18…28.
int minTabWidth(double partWidth, int pageCount);
/// The built-in title of a page ("Start", "KI", ...), shown on its tab and for
/// its shortcut; empty for an unknown page.
QString shortTitle(const QString& page);
/// The page that Ctrl+digit picks among the available pages in the user's
/// order; nothing for a digit outside 1…9 or beyond the list.
std::optional<QString> pageForDigit(int digit, const QStringList& availablePages);

/// The band's date: abbreviated weekday, day, abbreviated month in the
/// locale, and whether a trailing "." in the dot colour follows it.
struct DateLabel {
    QString text;
    bool addsDot = false;
};
DateLabel dateLabel(const QDate& date, const QLocale& locale);

// Drop zones

enum class DropZoneKind { convert, shelf, agent };
struct DropZoneInfo {
    DropZoneKind kind;
    QString title;
    QString subtitle;
    QString symbol;
};
/// The zones in their order, each where what it hands the files to is there:
/// conversion (its module on), the shelf, the coding agent (its module on).
QList<DropZoneInfo> dropZones(bool convert, bool shelf, bool agent);
/// The dropped items that are local files, in order. Anything else (web
/// addresses, empty or relative entries) is left out without a word.
QList<QUrl> droppedFiles(const QList<QUrl>& urls);
/// Toast text after a drop on the shelf: the count of dropped files, not of
/// the ones that were new.
QString shelfToastText(qsizetype dropped);
inline constexpr const char* agentToastText = "Für die nächste Nachricht an Claude";
inline constexpr const char* agentSpokenLine = "Die Dateien liegen für Claude bereit.";
inline constexpr double dropToastSeconds = 4;
/// A drop that brought no file (the program handed over none, or nothing
/// that is a local file): it ends the drop mode with this warning, shown
/// for dropToastSeconds.
Toast nothingDroppedToast();

// Reminder card

inline constexpr int snoozeMinutes = 10;

// Files page

/// The clipboard card's line when nothing matches: an empty field means the
/// history is empty; anything typed, even spaces, means nothing was found.
/// Where the session lets the history see nothing (`notice`), an empty
/// history says that instead.
QString clipboardEmptyText(const QString& query, const QString& notice = {});
/// How many clipboard rows the card lists.
inline constexpr int clipboardRows = 3;
/// Help text of a capture button: the title, and the bound shortcut in
/// parentheses when there is one.
QString captureHelp(const QString& title, const std::optional<QString>& shortcutDisplay);

/// Rounds halves away from zero, as every whole-point rule of the island does.
int roundPoints(double value);

} // namespace IslandContent

QUELLIX_EXPORT_END

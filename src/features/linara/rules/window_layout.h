#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A saved arrangement of windows under a name. Pure; any thread.
struct WindowLayout {
    /// One recorded window.
    struct Entry {
        /// The application: its desktop-file id (or WM_CLASS when it has none).
        QString appId;
        /// The desktop entry file it was started from; used only when it is
        /// one of the installed entries.
        std::optional<QString> appPath;
        QString title;
        QRectF frame;

        Entry() = default;
        Entry(QString appId_, std::optional<QString> appPath_, QString title_, QRectF frame_)
            : appId(std::move(appId_)), appPath(std::move(appPath_)), title(std::move(title_)), frame(frame_)
        {
        }
        QJsonValue toJson() const;
        static std::optional<Entry> fromJson(const QJsonValue& json);
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QUuid id;
    QString name;
    QList<Entry> entries;

    WindowLayout() = default;
    /// A new layout with a fresh id.
    WindowLayout(QString name_, QList<Entry> entries_)
        : id(QUuid::createUuid()), name(std::move(name_)), entries(std::move(entries_))
    {
    }

    QJsonValue toJson() const;
    static std::optional<WindowLayout> fromJson(const QJsonValue& json);
    friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

/// The layouts file read layout by layout.
namespace WindowLayouts {

struct Decoded {
    QList<WindowLayout> layouts;
    /// Layouts left out because they did not decode.
    int skipped = 0;
    /// The document is no list at all (nothing could be read).
    bool unreadable = false;
};
/// Every layout that decodes, in file order; the others are counted.
Decoded decode(const QJsonValue& json);

/// The name a saved layout gets: the typed name trimmed of blanks and tabs,
/// or "Anordnung <n>" when that is empty, n = remaining layouts + 1.
QString savedName(const QString& typed, int remaining);
/// The typed name trimmed of blanks and tabs (not line breaks).
QString trimmedName(const QString& typed);

} // namespace WindowLayouts

QUELLIX_EXPORT_END

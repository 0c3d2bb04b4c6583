#pragma once

#include "kit/export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class DownloadItem;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

/// One download of the list: its kind, title, state and the actions that
/// fit the state. Follows the item while it lives. Main thread only.
class DownloadRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(DownloadItem*)> cancel;
        std::function<void(DownloadItem*)> retry;
        std::function<void(const QString& file)> reveal;
        std::function<void(const QString& file)> shelve;
    };
    DownloadRow(DownloadItem* item, Actions actions, QWidget* parent = nullptr);

    /// "Lädt, 42 Prozent".
    static QString percentLabel(double fraction);
    /// The status text of the item's state (empty while a bar shows).
    static QString statusText(const DownloadItem& item);

private:
    void refresh();

    QPointer<DownloadItem> m_item;
    Actions m_actions;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class WindowToolCollection;
class WindowToolPreferences;
struct WindowToolItem;

/// The one view of both window-tool panels: search, display filter, the list
/// with a picture of the selected window, and window commands in each row's
/// context menu. Full in the switcher, compact (no search, no footer) in the
/// task-bar preview. It only binds to the model and calls it. Main thread.
class WindowToolListView final : public QWidget {
    Q_OBJECT
public:
    /// `dismiss` hides the hosting panel.
    WindowToolListView(WindowToolCollection& collection, WindowToolPreferences& tools, bool compact,
                       std::function<void()> dismiss, QWidget* parent = nullptr);

    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QPushButton* openButton() const { return m_open; }
    QLabel* previewLabel() const { return m_preview; }
    /// Runs a context-menu command by its title on the row with that id
    /// (what a click on the menu item does).
    bool trigger(const QString& itemId, const QString& command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Search, the display filter and the refresh button (full view only).
    QHBoxLayout* buildHeader();
    /// The list and beside it the picture of the selected window.
    QHBoxLayout* buildListAndPreview();
    /// The count and "Öffnen" (full view only).
    QWidget* buildFooter();
    /// Selecting, double-clicking and the context menu of the rows.
    void followList();
    /// The rows, the selection and the picture follow the model.
    void followCollection();
    void rebuild();
    void showPreview();
    void refreshFooter();
    void openItem(const WindowToolItem& item);
    void showMenu(QListWidgetItem* row, const QPoint& at);
    QSize formSize() const;

    WindowToolCollection& m_collection;
    WindowToolPreferences& m_tools;
    bool m_compact;
    std::function<void()> m_dismiss;
    bool m_rebuilding = false;

    QLineEdit* m_search = nullptr;
    QCheckBox* m_thisScreen = nullptr;
    QToolButton* m_refresh = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_previewPane = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_open = nullptr;
};

QUELLIX_EXPORT_END

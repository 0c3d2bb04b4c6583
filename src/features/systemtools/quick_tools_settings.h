#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QuickToolsStore;

/// The quick-tools page: opens the three panels and edits the favourites.
/// Main thread only.
class QuickToolsSettings final : public QWidget {
    Q_OBJECT
public:
    explicit QuickToolsSettings(QWidget* parent = nullptr);
    /// `shortcuts` are the names of the scripts offered for the name field.
    QuickToolsSettings(QuickToolsStore& store, QStringList shortcuts, QWidget* parent = nullptr);

    /// The object name of the favourites section, for «Favoriten anpassen…».
    static constexpr const char favoritesField[] = "favorites";

    /// The open buttons: command bar, palette, radial menu.
    QList<QPushButton*> openButtons() const { return m_open; }
    /// Per favourite row: up, down, remove.
    QList<QList<QPushButton*>> rowButtons() const { return m_rowButtons; }
    /// The shortcut name field and its "Hinzufügen".
    QLineEdit* shortcutField() const { return m_shortcutName; }
    QPushButton* addShortcutButton() const { return m_addShortcut; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshOpen();

    QuickToolsStore& m_store;
    QList<QPushButton*> m_open;
    QVBoxLayout* m_rows;
    QList<QList<QPushButton*>> m_rowButtons;
    class QLabel* m_message;
    QLineEdit* m_shortcutName;
    QPushButton* m_addShortcut;
};

QUELLIX_EXPORT_END

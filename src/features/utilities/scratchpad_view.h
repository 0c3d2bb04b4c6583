#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;
class Scratchpad;

/// The scratchpad window's content: a row to pick, add, preview, export and
/// delete notes, then the title and the editor (or the rendered preview) of
/// the selected note, or an empty state, and a line while what is written is
/// not saved. Saves the notes when it is hidden.
/// Main thread only.
class ScratchpadView final : public QWidget {
    Q_OBJECT
public:
    explicit ScratchpadView(Scratchpad& store, QWidget* parent = nullptr);

    QComboBox* picker() const { return m_picker; }
    QToolButton* addButton() const { return m_add; }
    QPushButton* previewToggle() const { return m_preview; }
    QPushButton* exportButton() const { return m_export; }
    QToolButton* deleteButton() const { return m_delete; }
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* editor() const { return m_editor; }
    QTextBrowser* preview() const { return m_rendered; }
    QWidget* emptyState() const { return m_empty; }
    /// "Nicht gespeichert: <reason>" while the store keeps text its file
    /// does not hold; hidden otherwise.
    QLabel* unsavedLine() const { return m_unsaved; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void fillPicker();
    void showCurrent();
    void showUnsaved();
    Scratchpad& m_store;
    QComboBox* m_picker = nullptr;
    QToolButton* m_add = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_export = nullptr;
    QToolButton* m_delete = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QTextBrowser* m_rendered = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_unsaved = nullptr;
    bool m_filling = false;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SnippetService;

/// The snippets page: the user's snippets with a remove button each, and a
/// form that adds one, showing the service's reason when it refuses.
/// Main thread only.
class SnippetSettings final : public QWidget {
    Q_OBJECT
public:
    explicit SnippetSettings(QWidget* parent = nullptr);
    explicit SnippetSettings(SnippetService& service, QWidget* parent = nullptr);

    QLineEdit* triggerField() const { return m_trigger; }
    QPlainTextEdit* textField() const { return m_text; }
    QPushButton* addButton() const { return m_add; }
    /// The refusal shown under the button; hidden when there is none.
    QLabel* errorLabel() const { return m_error; }
    /// The remove buttons, one per snippet, in list order.
    QList<QPushButton*> removeButtons() const;

private:
    void rebuildList();
    void updateButton();
    void add();

    SnippetService& m_service;
    QLabel* m_session;
    QVBoxLayout* m_rows;
    QLineEdit* m_trigger;
    QPlainTextEdit* m_text;
    QPushButton* m_add;
    QLabel* m_error;
};

QUELLIX_EXPORT_END

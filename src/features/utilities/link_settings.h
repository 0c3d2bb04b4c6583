#pragma once

#include "kit/export.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class ClipboardWatch;
class Prefs;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

/// The settings pane of the link cleaner: automatic cleaning, and a field
/// where a typed or pasted link is cleaned and copied. Nothing is opened.
/// Main thread only.
class LinkSettings final : public QWidget {
    Q_OBJECT
public:
    explicit LinkSettings(Prefs& prefs, QWidget* parent = nullptr);
    LinkSettings(Prefs& prefs, ClipboardWatch& watch, QWidget* parent = nullptr);

    /// The object name of the field a link is checked in, for «Link prüfen…».
    static constexpr const char linkField[] = "linkInput";

    QCheckBox* autoToggle() const { return m_auto; }
    QPlainTextEdit* input() const { return m_input; }
    QPushButton* pasteButton() const { return m_paste; }
    QLabel* resultLabel() const { return m_result; }
    QPushButton* copyButton() const { return m_copy; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* messageLabel() const { return m_message; }

private:
    bool moduleOn() const;
    void follow();
    void setMessage(std::optional<QString> message);
    Prefs& m_prefs;
    ClipboardWatch& m_watch;
    QCheckBox* m_auto = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QPushButton* m_paste = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_session = nullptr;
    std::optional<QString> m_text;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TextRecognition;

/// The settings pane of text recognition: read a screen area or an image
/// file, show the text (with a copy button) and the QR payloads as plain
/// text. Its buttons work only while the module is on. Main thread only.
class OCRSettings final : public QWidget {
    Q_OBJECT
public:
    explicit OCRSettings(Prefs& prefs, QWidget* parent = nullptr);
    OCRSettings(Prefs& prefs, TextRecognition& recognition, QWidget* parent = nullptr);

    QPushButton* areaButton() const { return m_area; }
    QPushButton* fileButton() const { return m_file; }
    QLabel* messageLabel() const { return m_message; }
    QGroupBox* textBox() const { return m_textBox; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }
    QGroupBox* codesBox() const { return m_codesBox; }
    QStringList shownCodes() const;

private:
    void follow();
    void fillCodes();
    Prefs& m_prefs;
    TextRecognition& m_recognition;
    QPushButton* m_area = nullptr;
    QPushButton* m_file = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QLabel* m_message = nullptr;
    QGroupBox* m_textBox = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_copy = nullptr;
    QGroupBox* m_codesBox = nullptr;
    QVBoxLayout* m_codeRows = nullptr;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

enum class CaptureMode;
class Prefs;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class ScreenRecorder;
class TrackRecorder;

/// The screenshots page: the three kinds of screenshot with their shortcuts,
/// whether the screen can be read here, and how screenshots reach the
/// island. Main thread only.
class ScreenshotSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotSettings(Prefs& prefs, QWidget* parent = nullptr);
    /// With the recorder whose last recording the pane offers.
    ScreenshotSettings(Prefs& prefs, ScreenRecorder& recorder, QWidget* parent = nullptr);
    /// With both recorders.
    ScreenshotSettings(Prefs& prefs, ScreenRecorder& recorder, TrackRecorder& tracks, QWidget* parent = nullptr);

    /// The "Aufnehmen" button of a mode's row ("screen", "window", "area").
    QPushButton* captureButton(const QString& mode) const;
    QPushButton* editorButton() const { return m_editor; }
    QPushButton* scrollButton() const { return m_scroll; }
    QPushButton* gifButton() const { return m_gif; }
    QPushButton* revealRecordingButton() const { return m_revealRecording; }
    QCheckBox* zoomSwitch() const { return m_zoom; }

private:
    /// The three kinds of screenshot, the screen's permission and the footer.
    QGroupBox* buildCaptureSection();
    /// A kind of screenshot: its title, shortcut and "Aufnehmen" button.
    void buildCaptureRow(QFormLayout* form, CaptureMode mode, const QString& title, const QString& symbol);
    QGroupBox* buildEditSection();
    QGroupBox* buildScrollingSection();
    QGroupBox* buildLastRecordingSection();
    QGroupBox* buildRegionSection();
    QGroupBox* buildHowItWorksSection();
    /// Everything the pane shows refreshes it when it changes.
    void refreshOnChanges();
    void refresh();
    /// Asks whether the screen can be read now, then shows the answer.
    void askScreen();

    Prefs& m_prefs;
    /// What the session last answered; nothing until it has.
    std::optional<bool> m_screenReadable;
    ScreenRecorder& m_recorder;
    QList<QLabel*> m_shortcuts;
    QList<QPushButton*> m_buttons;
    QLabel* m_status = nullptr;
    QLabel* m_footer = nullptr;
    QPushButton* m_editor = nullptr;
    QPushButton* m_scroll = nullptr;
    QLabel* m_scrollBusy = nullptr;
    QLabel* m_scrollMessage = nullptr;
    QLabel* m_noRecording = nullptr;
    QLabel* m_lastRecording = nullptr;
    QPushButton* m_gif = nullptr;
    QPushButton* m_revealRecording = nullptr;
    QCheckBox* m_zoom = nullptr;
};

QUELLIX_EXPORT_END

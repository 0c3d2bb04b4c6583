#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class EmptyState;
class IslandIconButton;
class IslandPillButton;
class MirrorCamera;
class QLabel;
class QPushButton;
class QStackedLayout;

/// The camera's newest picture, mirrored like a looking glass and filling
/// its frame (cropped, never letter-boxed), in a rounded frame.
class MirrorPreview final : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPreview(MirrorCamera& camera, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MirrorCamera& m_camera;
};

/// The island's mirror tile: the live picture with a button to switch it
/// off, or a card that says why there is none and how to switch it on.
class MirrorTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 192;

    explicit MirrorTile(MirrorCamera& camera, QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MirrorCamera& m_camera;
    QStackedLayout* m_pages;
    QWidget* m_live;
    QWidget* m_card;
    QLabel* m_message;
    IslandPillButton* m_button;
};

/// The camera window's content: the live picture growing with the window,
/// or why there is none, and a line that says the camera only runs while
/// the window is open.
class CameraPreviewView final : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewView(MirrorCamera& camera, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MirrorCamera& m_camera;
    QStackedLayout* m_pages;
    MirrorPreview* m_preview;
    EmptyState* m_empty;
    QPushButton* m_retry;
};

QUELLIX_EXPORT_END

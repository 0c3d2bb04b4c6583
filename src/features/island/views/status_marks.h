#pragma once

#include "kit/export.h"

#include "kit/agent_status.h"
#include "kit/toast.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QVariantAnimation;

/// The sparkle that tells a coding-agent session's state: warm while it
/// waits on the user, fading in and out while it works (still under reduced
/// motion). Drawn in the notch palette.
class AgentPulse final : public QWidget {
    Q_OBJECT
public:
    explicit AgentPulse(AgentStatus status, QWidget* parent = nullptr);
    void setStatus(AgentStatus status);
    AgentStatus status() const { return m_status; }
    /// The opacity drawn right now.
    double opacity() const { return m_opacity; }
    /// Starts or stops the fading for the status and the motion setting.
    void updatePulse();
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AgentStatus m_status;
    double m_opacity = 1;
    QVariantAnimation* m_fade = nullptr;
};

/// The current toast as a symbol and one line of text in the open island.
class ToastRow final : public QWidget {
    Q_OBJECT
public:
    explicit ToastRow(const Toast& toast, QWidget* parent = nullptr);
    const Toast& toast() const { return m_toast; }

private:
    Toast m_toast;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include "features/agent/rules/agent_model.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QVariantAnimation;

/// The sparkle that tells a coding-agent session's state: warm while it
/// waits on the user, fading in and out while it works (still under reduced
/// motion). Drawn in the notch palette.
class AgentPulse final : public QWidget {
    Q_OBJECT
public:
    explicit AgentPulse(AgentSession::Status status, QWidget* parent = nullptr);
    void setStatus(AgentSession::Status status);
    AgentSession::Status status() const { return m_status; }
    /// The opacity drawn right now.
    double opacity() const { return m_opacity; }
    /// Starts or stops the fading for the status and the motion setting.
    void updatePulse();
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AgentSession::Status m_status;
    double m_opacity = 1;
    QVariantAnimation* m_fade = nullptr;
};

QUELLIX_EXPORT_END

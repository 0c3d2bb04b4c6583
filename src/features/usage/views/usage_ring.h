#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// The ring chart of the largest models: one arc per segment in the accent
/// colour by rank, the rest in the track colour, the first model's share in
/// the middle. Main thread only.
class UsageRing final : public QWidget {
    Q_OBJECT
public:
    explicit UsageRing(QWidget* parent = nullptr);
    void setReport(const UsageReport& report);
    /// The centre text ("63 %"), empty without data.
    QString centreText() const;
    /// The first model's name under it, as it fits inside the ring.
    QString modelText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UsageReport m_report;
};

QUELLIX_EXPORT_END

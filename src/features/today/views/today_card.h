#pragma once

#include "kit/export.h"

#include "ui/surface_frame.h"
#include "features/today/rules/today_data.h"

QUELLIX_EXPORT_BEGIN

class QVBoxLayout;

/// The frame of a Today card: header with the card's title and symbol over
/// its content, 12 points in, on the island surface, always 152 × 148.
/// Main thread only.
class TodayCard : public SurfaceFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 152;
    static constexpr int cardHeight = 148;

    explicit TodayCard(TodayData::Card card, QWidget* parent = nullptr);

    /// "checklist", "scope", "note.text", "calendar".
    static QString symbol(TodayData::Card card);

protected:
    /// The column under the header; cards add their content here.
    QVBoxLayout* content() const { return m_content; }

private:
    QVBoxLayout* m_content;
};

QUELLIX_EXPORT_END

#pragma once

#include "kit/export.h"

#include "features/agent/rules/agent_model.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QStackedLayout;
class QVBoxLayout;

/// The line diff of one changed file, or "Kein Diff" without one. Main
/// thread only.
class DiffView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cap = 600;

    explicit DiffView(QWidget* parent = nullptr);
    void setChange(const std::optional<FileChange>& change);
    const std::optional<FileChange>& change() const { return m_change; }

private:
    std::optional<FileChange> m_change;
    bool m_built = false;
    QStackedLayout* m_stack;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
};

QUELLIX_EXPORT_END

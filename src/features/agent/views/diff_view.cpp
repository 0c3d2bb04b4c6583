#include "features/agent/views/diff_view.h"

#include "features/agent/rules/line_diff.h"
#include "features/agent/views/panel_parts.h"
#include "features/island/tiles/tile_card.h"
#include "kit/plain_text.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

DiffView::DiffView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("diffView"));
    setMinimumWidth(320);
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(PanelParts::placeholder(QStringLiteral("Kein Diff"), QStringLiteral("doc.text.magnifyingglass"),
                                               QStringLiteral("Wähle eine geänderte Datei.")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(true);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(0);
    scroll->setWidget(m_rowsHost);
    m_stack->addWidget(scroll);
}

void DiffView::setChange(const std::optional<FileChange>& change)
{
    if (m_built && change == m_change)
        return;
    m_built = true;
    m_change = change;
    TileCard::clear(m_rows);
    if (!change) {
        m_stack->setCurrentIndex(0);
        return;
    }
    QLabel* path = PanelParts::label(PlainText::visible(change->path), PanelParts::Style::captionSecondary);
    path->setObjectName(QStringLiteral("diffPath"));
    path->setContentsMargins(0, 0, 0, 8);
    m_rows->addWidget(path);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    for (const LineDiff::Line& line : LineDiff::lines(change->oldText, change->newText, cap)) {
        QString prefix = QStringLiteral(" ");
        QColor background;
        if (line.kind == LineDiff::Line::Kind::removed) {
            prefix = QString(QChar(0x2212));
            background = Palette::diffRemoved();
        } else if (line.kind == LineDiff::Line::Kind::added) {
            prefix = QStringLiteral("+");
            background = Palette::diffAdded();
        }
        auto* row = new QLabel(prefix + u' ' + PlainText::visible(line.text));
        row->setObjectName(QStringLiteral("diffLine"));
        row->setTextFormat(Qt::PlainText);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->setFont(mono);
        if (background.isValid()) {
            row->setAutoFillBackground(true);
            QPalette p = row->palette();
            p.setColor(QPalette::Window, background);
            row->setPalette(p);
        } else {
            QPalette p = row->palette();
            p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
            row->setPalette(p);
        }
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    m_stack->setCurrentIndex(1);
}

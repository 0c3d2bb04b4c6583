#pragma once

#include "kit/export.h"

#include <QString>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;

/// What a window or a list shows while it has nothing to show: a symbol, a
/// title and a line that says why or what to do, centred in the room it
/// gets. Its texts break between words and keep the height their lines
/// need. Main thread only.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setText(const QString& text);
    QLabel* titleLabel() const { return m_title; }
    QLabel* textLabel() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_text;
};

QUELLIX_EXPORT_END

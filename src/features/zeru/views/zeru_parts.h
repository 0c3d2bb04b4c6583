#pragma once

#include "kit/export.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// Small widgets of the conversion panel. Main thread only.

/// A one-click card: symbol, title and subtitle on the card surface,
/// sharing the row's width at the row's full height.
class ZeruCard final : public QAbstractButton {
    Q_OBJECT
public:
    ZeruCard(const QString& symbol, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QString subtitle() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_subtitle;
    bool m_hover = false;
};

/// A text or symbol button without a face: accent text, or a symbol in
/// the secondary colour with a tooltip.
class ZeruPlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    /// `symbol` empty: the text is drawn.
    ZeruPlainButton(const QString& text, const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

/// The indeterminate progress circle of the busy row; it turns only while shown.
class ZeruSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit ZeruSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

/// A small text field on the island's field colour.
QLineEdit* zeruField(const QString& placeholder, const QString& text, QWidget* parent = nullptr);

/// The first file's icon with "+n" for further files, on the card surface.
QWidget* zeruThumbnail(const QList<QUrl>& files, QWidget* parent = nullptr);

QUELLIX_EXPORT_END

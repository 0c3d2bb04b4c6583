#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class CurrencyRates;
class IslandModel;
class Prefs;
class QLabel;
class QLineEdit;
class QPushButton;

/// The island's converter tile: one typed line ("100 chf in eur", "5 km in
/// mi", "15:00 zürich in tokio") and its result, which a click or Return
/// copies. The line lives in the settings; the rates are fetched when the
/// tile comes into view. Main thread only.
class ConverterTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    using Now = std::function<QDateTime()>;

    ConverterTile(CurrencyRates& rates, Prefs& prefs, IslandModel& model, Now now, QWidget* parent = nullptr);

    /// The result shown; empty without one.
    QString result() const;
    QString detail() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void copy(const QString& text);

    CurrencyRates& m_rates;
    Prefs& m_prefs;
    IslandModel& m_model;
    Now m_now;
    QLineEdit* m_field;
    QPushButton* m_result;
    QLabel* m_detail;
    QString m_value;
};

QUELLIX_EXPORT_END

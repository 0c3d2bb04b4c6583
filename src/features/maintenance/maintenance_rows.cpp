#include "features/maintenance/maintenance_rows.h"

#include "kit/plain_text.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace MaintenanceRows {

QString title(const MaintenanceFile& file, bool markIncomplete)
{
    QString text = file.name() + QStringLiteral(" \u00b7 ")
        + QLocale().formattedDataSize(file.bytes, 1, QLocale::DataSizeSIFormat);
    if (markIncomplete && !file.complete)
        text += QStringLiteral(" (Grösse unvollständig)");
    return text;
}

void fill(QVBoxLayout* into, const QList<MaintenanceFile>& items, const QSet<QString>& selected, bool markIncomplete,
          const std::function<void(const QString& path, bool on)>& toggled)
{
    for (const MaintenanceFile& file : items) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("maintenanceRow"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        auto* box = new QCheckBox(PlainText::withoutMnemonics(title(file, markIncomplete)));
        box->setChecked(selected.contains(file.path));
        box->setProperty("path", file.path);
        const QString path = file.path;
        QObject::connect(box, &QCheckBox::toggled, row, [toggled, path](bool on) { toggled(path, on); });
        column->addWidget(box);
        QLabel* where = FormText::caption(file.path);
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int indent = row->style()->pixelMetric(QStyle::PM_IndicatorWidth)
            + row->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        where->setContentsMargins(indent, 0, 0, 0);
        column->addWidget(where);
        into->insertWidget(into->count() - 1, row);
    }
}

void clear(QVBoxLayout* layout)
{
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (w && w->objectName() == QLatin1String("maintenanceRow")) {
            // The layout item taken is ours to delete, like the row.
            delete layout->takeAt(i);
            delete w;
        }
    }
}

void sync(QWidget* box, QVBoxLayout* into, const QList<MaintenanceFile>& items, const QSet<QString>& selected,
          bool markIncomplete, QStringList& shown, const std::function<void(const QString& path, bool on)>& toggled)
{
    QStringList paths;
    for (const MaintenanceFile& f : items)
        paths.append(f.path);
    if (paths != shown) {
        clear(into);
        fill(into, items, selected, markIncomplete, toggled);
        shown = paths;
        return;
    }
    for (auto* check : box->findChildren<QCheckBox*>()) {
        const QSignalBlocker quiet(check);
        check->setChecked(selected.contains(check->property("path").toString()));
    }
}

bool toggle(QSet<QString>& selected, const QString& path, bool on)
{
    if (on == selected.contains(path))
        return false;
    if (on)
        selected.insert(path);
    else
        selected.remove(path);
    return true;
}

QWidget* progress(const QString& text)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setMaximumWidth(120);
    bar->setTextVisible(false);
    row->addWidget(bar);
    row->addWidget(FormText::caption(text), 1);
    box->hide();
    return box;
}

} // namespace MaintenanceRows

#pragma once

#include "kit/export.h"

#include <QGroupBox>
#include <QStringList>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QMenu;
class QPushButton;
class QVBoxLayout;

/// The island pane's section "Kurzbefehle in der Insel": the stored buttons
/// with "Entfernen", and while fewer than eight are stored a menu that adds
/// one of the scripts of the shortcuts folder. Main thread only.
class ShortcutButtonsSettings final : public QGroupBox {
    Q_OBJECT
public:
    using Available = std::function<QStringList()>;
    ShortcutButtonsSettings(Prefs& prefs, Available available, QWidget* parent = nullptr);

    /// The "Kurzbefehl hinzufügen" button; nullptr while eight are stored.
    QPushButton* addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Prefs& m_prefs;
    Available m_available;
    QStringList m_names;
    QVBoxLayout* m_rows;
    QPushButton* m_add = nullptr;
};

QUELLIX_EXPORT_END

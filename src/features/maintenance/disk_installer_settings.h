#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class DiskImageInstaller;
class Prefs;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

/// The disk-image page: where to install, the image to open, the
/// AppImages it offers with "Installieren…", the eject and the way to the
/// copy. Shows the installer's state as it changes. Main thread only.
class DiskInstallerSettings final : public QWidget {
    Q_OBJECT
public:
    explicit DiskInstallerSettings(Prefs& prefs, QWidget* parent = nullptr);
    DiskInstallerSettings(Prefs& prefs, DiskImageInstaller& installer, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* ejectButton() const { return m_eject; }
    QPushButton* revealButton() const { return m_reveal; }
    QGroupBox* appsBox() const { return m_appsBox; }

private:
    void refresh();

    Prefs& m_prefs;
    DiskImageInstaller& m_installer;
    QGroupBox* m_image;
    QCheckBox* m_forMe;
    QPushButton* m_choose;
    QWidget* m_progress;
    QLabel* m_message;
    QGroupBox* m_appsBox;
    QVBoxLayout* m_rows;
    QStringList m_shown;
    QGroupBox* m_ejectBox;
    QPushButton* m_eject;
    QGroupBox* m_revealBox;
    QPushButton* m_reveal;
};

QUELLIX_EXPORT_END

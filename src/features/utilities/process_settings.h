#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class ProcessTools;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

/// The settings pane of the process tools: the running applications with
/// "Beenden…" and "Sofort…", the listening TCP servers with "Beenden…", a
/// refresh and the last action's result. Its controls work only while the
/// module is on. Main thread only.
class ProcessSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ProcessSettings(Prefs& prefs, QWidget* parent = nullptr);
    ProcessSettings(Prefs& prefs, ProcessTools& tools, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return m_refresh; }
    QLabel* messageLabel() const { return m_message; }
    QGroupBox* appsBox() const { return m_appsBox; }
    QGroupBox* portsBox() const { return m_portsBox; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool moduleOn() const;
    void fillApps();
    void fillPorts();
    void follow();
    Prefs& m_prefs;
    ProcessTools& m_tools;
    QPushButton* m_refresh = nullptr;
    QLabel* m_message = nullptr;
    QGroupBox* m_appsBox = nullptr;
    QGroupBox* m_portsBox = nullptr;
    QVBoxLayout* m_appRows = nullptr;
    QVBoxLayout* m_portRows = nullptr;
};

QUELLIX_EXPORT_END

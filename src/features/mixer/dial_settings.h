#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class AudioDevices;
class Prefs;
class QButtonGroup;
class QLabel;
class QVBoxLayout;

/// The settings pane of the edge dial: the screen edge, and the favourites
/// starred in the dial with the output each should use. Favourites are
/// added only in the dial; here they are re-routed and removed. Every
/// change goes to Prefs at once. Main thread only.
class DialSettings final : public QWidget {
    Q_OBJECT
public:
    explicit DialSettings(Prefs& prefs, QWidget* parent = nullptr);
    DialSettings(Prefs& prefs, AudioDevices& devices, QWidget* parent = nullptr);

    static QString footer();
    /// The name shown for a favourite: its desktop entry's, else the id.
    static QString appName(const QString& appId);

    /// Sets (or with an empty text removes) a favourite's output.
    void chooseOutput(const QString& appId, const QString& uid);
    void remove(const QString& appId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    Prefs& m_prefs;
    AudioDevices& m_devices;
    QButtonGroup* m_edge = nullptr;
    QVBoxLayout* m_favourites = nullptr;
    QLabel* m_empty = nullptr;
};

QUELLIX_EXPORT_END

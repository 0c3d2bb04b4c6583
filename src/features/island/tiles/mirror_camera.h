#pragma once

#include "kit/export.h"

#include "platform/camera_source.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class Prefs;

/// The one camera behind the mirror tile and the camera window: started on
/// request, stopped once neither the island nor the camera window is open.
/// Pictures only go to the screen. Main thread only.
class MirrorCamera final : public QObject {
    Q_OBJECT
public:
    enum class State { off, on, denied, missing };

    /// The program's camera over the desktop's video devices, in use while
    /// the island or the camera window is open (made by the composition
    /// root, src/app/).
    static MirrorCamera& shared();
    /// The shared camera once something has asked for it, else null: what
    /// was never made needs no stopping.
    static MirrorCamera* sharedIfMade();

    /// `inUse`: the camera window or the island is open.
    MirrorCamera(std::unique_ptr<CameraSource> source, Prefs& prefs, std::function<bool()> inUse,
                 QObject* parent = nullptr);
    ~MirrorCamera() override;

    State state() const { return m_state; }
    /// The tile's line for the state (German).
    QString message() const;
    /// The newest picture, as the camera sees it (views mirror it).
    const QImage& picture() const { return m_picture; }

    /// The cameras attached now, for the choice in the settings.
    QList<CameraSource::Device> devices() const;

    /// Runs the camera (again after denied or missing: looked for afresh).
    void start();
    /// Stops a running camera; denied and missing stay.
    void stop();
    /// Stops unless the camera window or the island is open.
    void stopIfUnused();

Q_SIGNALS:
    void stateChanged();
    void pictureChanged();

private:
    void setState(State state);

    std::unique_ptr<CameraSource> m_source;
    Prefs& m_prefs;
    std::function<bool()> m_inUse;
    State m_state = State::off;
    QImage m_picture;
};

QUELLIX_EXPORT_END

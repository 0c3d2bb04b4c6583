#include "features/island/tiles/mirror_camera.h"

#include "core/prefs.h"
#include "platform/camera_source.h"

MirrorCamera::MirrorCamera(std::unique_ptr<CameraSource> source, Prefs& prefs, std::function<bool()> inUse,
                           QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_prefs(prefs), m_inUse(std::move(inUse))
{
    connect(m_source.get(), &CameraSource::frame, this, [this](const QImage& picture) {
        if (m_state != State::on)
            return;
        m_picture = picture;
        Q_EMIT pictureChanged();
    });
    connect(m_source.get(), &CameraSource::ended, this, [this] {
        if (m_state == State::on)
            setState(State::missing);
    });
}

MirrorCamera::~MirrorCamera() = default;

QString MirrorCamera::message() const
{
    switch (m_state) {
    case State::off:
    case State::on:
        return QStringLiteral("Die Kamera läuft nur, solange der Spiegel an ist.");
    case State::denied:
        return QStringLiteral("Quellix darf die Kamera nicht nutzen. Gib deinem Benutzer Zugriff (Gruppe «video»).");
    case State::missing:
        return m_source->missingReason();
    }
    return {};
}

QList<CameraSource::Device> MirrorCamera::devices() const
{
    return m_source->devices();
}

void MirrorCamera::start()
{
    switch (m_source->start(m_prefs.cameraDevice())) {
    case CameraSource::Opened::running:
        setState(State::on);
        break;
    case CameraSource::Opened::denied:
        setState(State::denied);
        break;
    case CameraSource::Opened::missing:
        setState(State::missing);
        break;
    }
}

void MirrorCamera::stop()
{
    if (m_state != State::on)
        return;
    setState(State::off);
    m_source->stop();
}

void MirrorCamera::stopIfUnused()
{
    if (m_inUse && m_inUse())
        return;
    stop();
}

void MirrorCamera::setState(State state)
{
    // A new try can end in the same state with another reason.
    m_state = state;
    Q_EMIT stateChanged();
}

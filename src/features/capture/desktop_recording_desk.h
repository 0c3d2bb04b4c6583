#pragma once

#include "kit/export.h"

#include "features/capture/capture_services.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "platform/file_manager.h"
#include "platform/screen_source.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The desktop's part of a recorder's environment (`Environment` derives
/// from RecordingDesk): the X screen or the desktop's screen cast, the
/// island, the file manager and the captures' services. Main thread only.
template <typename Environment>
class DesktopRecordingDesk : public Environment {
public:
    explicit DesktopRecordingDesk(CaptureServices& services) : m_services(services) {}

    bool available() const override { return m_screen->available(); }
    QString unavailableReason() const override { return m_screen->unavailableReason(); }
    QPoint pointer() const override { return m_screen->pointer(); }
    QList<QRect> displays() const override { return m_screen->displays(); }
    QString folder() const override { return m_services.saveFolder(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    bool islandOpen() const override { return IslandModel::shared().isOpen(); }
    void closeIsland() override { IslandController::shared().close(); }
    void reveal(const QString& path, std::function<void(bool shown)> done) override
    {
        FileManager::tryShowItems({QUrl::fromLocalFile(path)}, std::move(done));
    }
    void exportGIF(const QString& movie, std::function<void(std::optional<QString>)> done) override
    {
        // The recorders live as long as the program.
        m_services.exportGIF(QCoreApplication::instance(), movie, std::move(done));
    }
    int islandDelayMilliseconds() const override { return 350; }

private:
    CaptureServices& m_services;
    std::unique_ptr<ScreenSource> m_screen = ScreenSource::create();
};

QUELLIX_EXPORT_END

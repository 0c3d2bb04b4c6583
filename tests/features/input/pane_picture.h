#pragma once

#include <QDir>
#include <QWidget>

/// Keeps a picture of a settings pane for people when
/// QUELLIX_SCREENSHOTS names a folder.
inline void keepPanePicture(QWidget& pane, const char* name)
{
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    pane.resize(620, pane.sizeHint().height());
    pane.grab().save(QDir(folder).filePath(QLatin1String(name)));
}

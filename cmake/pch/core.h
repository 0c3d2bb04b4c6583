// The kit's headers plus the files, timers and objects of the Core layers,
// compiled once per library.
#include "kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

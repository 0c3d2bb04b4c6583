// The Core layer's headers plus the Gui and D-Bus classes the platform layer uses.
#include "core.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>

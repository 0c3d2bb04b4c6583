// What every test of a view reads: the widget headers and Qt Test with its
// widget helpers.
#include "gui.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

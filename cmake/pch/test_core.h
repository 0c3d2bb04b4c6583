// What every test reads: the Core headers and Qt Test.
#include "core.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

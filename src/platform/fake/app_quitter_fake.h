#pragma once

#include "kit/export.h"

#include "platform/app_quitter.h"

#include <QSet>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Records the requests; only the ids in `askable` can be asked.
class FakeAppQuitter final : public AppQuitter {
public:
    bool askToQuit(const QString& desktopId) override
    {
        asked << desktopId;
        return askable.contains(desktopId);
    }
    QSet<QString> askable;
    QStringList asked;
};

QUELLIX_EXPORT_END

#pragma once

#include "platform/app_quitter.h"

#include <QSet>
#include <QStringList>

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

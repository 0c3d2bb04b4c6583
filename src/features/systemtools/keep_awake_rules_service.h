#pragma once

#include <QObject>

/// Keeps the computer awake by rules.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class KeepAwakeRulesService final : public QObject {
    Q_OBJECT
public:
    static KeepAwakeRulesService& shared()
    {
        static auto* instance = new KeepAwakeRulesService;
        return *instance;
    }

    void start() {}
    void stop() {}

private:
    KeepAwakeRulesService() = default;
};

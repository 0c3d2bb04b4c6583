#pragma once

#include <QObject>

/// Cleans tracking parameters from copied links.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class LinkCleanerService final : public QObject {
    Q_OBJECT
public:
    static LinkCleanerService& shared()
    {
        static auto* instance = new LinkCleanerService;
        return *instance;
    }

    /// Polls the clipboard while automatic cleaning is on.
    void update() {}
    /// Ends the poll.
    void stopTimer() {}

private:
    LinkCleanerService() = default;
};

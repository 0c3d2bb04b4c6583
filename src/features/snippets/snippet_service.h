#pragma once

#include <QObject>

/// Text snippets expanded while typing.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class SnippetService final : public QObject {
    Q_OBJECT
public:
    static SnippetService& shared()
    {
        static auto* instance = new SnippetService;
        return *instance;
    }

    /// Safe to call again: the key monitor is installed once.
    void start() {}
    void stop() {}

private:
    SnippetService() = default;
};

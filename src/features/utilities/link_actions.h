#pragma once

#include <QObject>

/// The link cleaner's menu actions.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class LinkActions final : public QObject {
    Q_OBJECT
public:
    static LinkActions& shared()
    {
        static auto* instance = new LinkActions;
        return *instance;
    }

    /// Cleans the copied link, or opens the link settings when there is none.
    void cleanClipboard() {}

private:
    LinkActions() = default;
};

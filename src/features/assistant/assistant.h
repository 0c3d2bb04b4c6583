#pragma once

#include <QObject>

/// The on-device assistant of the island.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class Assistant final : public QObject {
    Q_OBJECT
public:
    static Assistant& shared()
    {
        static auto* instance = new Assistant;
        return *instance;
    }

    /// Drops the conversation and stops speaking.
    void newConversation() {}
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    Assistant() = default;
    bool m_visible = false;
};

#pragma once

#include <QObject>

/// Turns the settings into running modules. Constructing it does nothing:
/// start() wires and applies, stopAll() ends every service. Main thread only.
class Coordinator final : public QObject {
    Q_OBJECT
public:
    static Coordinator& shared();

    /// Creates the data folder, wires the services and applies the settings.
    /// A second call does nothing.
    void start();
    /// Stops every service; safe when nothing runs, and more than once.
    void stopAll();

    bool started() const { return m_started; }

private:
    Coordinator() = default;
    bool m_started = false;
};

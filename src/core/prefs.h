#pragma once

#include <QObject>
#include <QString>

class Defaults;

/// The settings model: one typed property per setting, each written to the
/// settings store at every assignment. Main thread only.
///
/// While APP_DATA is set, Prefs uses the suite "ch.tarnwick.quellix.test."
/// followed by the data folder's last path component, never the real one.
class Prefs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool islandKeepNotices READ islandKeepNotices WRITE setIslandKeepNotices NOTIFY islandKeepNoticesChanged)
public:
    static Prefs& shared();

    /// The store Prefs reads and writes.
    Defaults& store() const { return *m_store; }
    /// The suite name chosen for the current environment.
    static QString suiteName();

    bool islandKeepNotices() const { return m_islandKeepNotices; }
    void setIslandKeepNotices(bool value);

Q_SIGNALS:
    void islandKeepNoticesChanged();

private:
    Prefs();
    Defaults* m_store;
    bool m_islandKeepNotices = false;
};

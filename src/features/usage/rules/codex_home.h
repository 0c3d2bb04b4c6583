#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// An extra Codex data folder as the settings keep it.
struct CodexHome {
    QUuid id;
    QString label;
    QString path;
    friend bool operator==(const CodexHome&, const CodexHome&) = default;
};

namespace CodexHomes {

/// One Codex data folder to read: its label and its sessions folder (not
/// yet canonical).
struct Candidate {
    QString label;
    QString sessions;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

/// The folder itself when it is named "sessions", else its "sessions" child.
QString sessionsFolder(const QString& folder);
/// The default folder ("Standard"), CODEX_HOME when absolute, then each
/// absolute extra folder ("Codex" for an empty label), in this order.
QList<Candidate> candidates(const QString& home, const std::optional<QString>& environmentHome,
                            const QList<CodexHome>& additional);

/// The JSON array of {"id","label","path"} objects (ids upper case).
QByteArray encode(const QList<CodexHome>& homes);
/// Nothing when the data is not such an array, or an entry lacks a key or
/// has an id that is not a UUID.
std::optional<QList<CodexHome>> decode(const QByteArray& data);

} // namespace CodexHomes

QUELLIX_EXPORT_END

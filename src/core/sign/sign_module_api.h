#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

QUELLIX_EXPORT_BEGIN

// The table the signature module hands to the core library. Both sides are
// built together, so the layout only has to agree within one build.
struct SignModuleApi {
    int version;
    /// Minisign::verifyFile, see core/minisign.h.
    bool (*verifyFile)(const QString& path, const QByteArray& signature, const QString& publicKey);
};

inline constexpr int signModuleVersion = 1;
inline constexpr const char* signModuleEntry = "quellix_sign_module";

QUELLIX_EXPORT_END

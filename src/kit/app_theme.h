#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

QUELLIX_EXPORT_BEGIN

/// The application's appearance, stored under "appearance.theme".
enum class AppTheme { system, night, paper };

template <>
struct RawNames<AppTheme> {
    static constexpr std::array<const char*, 3> names{"system", "night", "paper"};
};

namespace AppThemes {
/// The picker title ("Wie das System", "Nacht", "Papier").
inline QString title(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system:
        return QStringLiteral("Wie das System");
    case AppTheme::night:
        return QStringLiteral("Nacht");
    case AppTheme::paper:
        break;
    }
    return QStringLiteral("Papier");
}
} // namespace AppThemes

QUELLIX_EXPORT_END

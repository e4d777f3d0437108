/*
 * Unwraps an access from a QVariant and puts an access into words for the screens.
 */
#include "app/ui/settings/ks/ks_access_value.h"

namespace app {

KsAccess ksAccessOf(const QVariant& value) {
    // Asked first because value() on an unrelated type would give a default-constructed KsAccess,
    // not noAccess().
    if (value.canConvert<KsAccess>()) return value.value<KsAccess>();
    return KsAccess::noAccess();
}

QVariantMap ksAccessTexts(const KsAccess& access) {
    return {
        {QStringLiteral("doesLine"), access.doesLine()},
        {QStringLiteral("visibilityLine"), access.visibilityLine()},
        {QStringLiteral("summary"), access.summary()},
        {QStringLiteral("cardLabel"),
         QStringLiteral("Access: %1. %2. Change").arg(access.doesLine(), access.visibilityLine())},
    };
}

} // namespace app

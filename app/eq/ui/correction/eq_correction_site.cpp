/*
 * Trims the host set at compile time, so one of only spaces becomes empty.
 */
#include "app/eq/ui/correction/eq_correction_site.h"

namespace app {

QString correctionSiteHost() { return QStringLiteral(KS_CORRECTION_SITE_HOST).trimmed(); }

} // namespace app

/*
 * Looks up one header of an answer; the first match wins when repeated.
 */
#include "app/backends/ksserver/ks_http_client.h"

namespace app {

QByteArray KsAnswer::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace app

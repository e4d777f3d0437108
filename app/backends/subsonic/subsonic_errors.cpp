#include "app/backends/subsonic/subsonic_errors.h"

namespace app {

SubsonicException::SubsonicException(int code, const QString& message)
    : ks::Error(QStringLiteral("Subsonic error %1: %2").arg(code).arg(message)), code_(code),
      serverMessage_(message) {}

SubsonicHttpException::SubsonicHttpException(const QString& method, int status)
    : ks::Error(QStringLiteral("%1 failed (%2)").arg(method).arg(status)), method_(method), status_(status) {}

bool isMissingFeature(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SubsonicException& error) {
        return error.code() == 10 || error.code() == 70;
    } catch (const SubsonicHttpException& error) {
        return error.status() == 404 || error.status() == 501;
    } catch (...) {
        return false;
    }
}

bool isNotFound(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SubsonicException& error) {
        return error.code() == 70;
    } catch (...) {
        return false;
    }
}

} // namespace app

/*
 * Turns caught exceptions into text: an Error gives its own sentence, another std::exception its
 * what() read as UTF-8, anything else a fixed sentence.
 */
#include "ks_core/base/error.h"

namespace ks {

Error::Error(const QString& sentence)
    : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}

QString messageOf(const std::exception& failure) {
    if (auto* error = dynamic_cast<const Error*>(&failure)) return error->message();
    return QString::fromUtf8(failure.what());
}

QString messageOf(std::exception_ptr failure) {
    // No exception gives an empty string.
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return messageOf(e);
    } catch (...) {
        return QStringLiteral("An unknown failure happened.");
    }
}

} // namespace ks

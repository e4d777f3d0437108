/*
 * Turns a caught exception into the short text to show. Connection and time-out failures get fixed
 * words in place of their own message, while other failures keep theirs. The pointer must hold an
 * exception, as rethrowing a null one is undefined.
 */
#include "app/updates/update_failure.h"

namespace app {

QString updateWords(std::exception_ptr failure) {
    QString words;
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateFailure& update) {
        switch (update.kind()) {
        case UpdateFailure::Kind::http:
        case UpdateFailure::Kind::format:
            words = update.message();
            break;
        case UpdateFailure::Kind::socket:
            words = QStringLiteral("No connection to the update server");
            break;
        case UpdateFailure::Kind::timeout:
            words = QStringLiteral("The update server took too long to answer");
            break;
        }
    } catch (...) {
        words = ks::messageOf(std::current_exception());
    }
    if (words.size() <= longestWords) return words;
    qsizetype cut = longestWords;
    // If the unit at index 199 opens a surrogate pair, the cut moves from 200 to 199 and drops the
    // whole character.
    if (words.at(cut - 1).isHighSurrogate()) --cut;
    return words.left(cut);
}

} // namespace app

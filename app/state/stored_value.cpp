/*
 * Copies a preference to a second key and drops the first, in a coroutine that the caller starts
 * without waiting for it.
 */
#include "app/state/stored_value.h"

#include "app/state/preferences.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {

namespace {

// The key is taken by value because the coroutine can outlive the caller's string; the preferences
// must live until both writes end.
QCoro::Task<void> moveAside(Preferences& preferences, QString key) {
    const std::optional<nlohmann::ordered_json> stored = preferences.value(key);
    if (!stored) co_return;
    const QString bad = key + QStringLiteral(".bad");
    try {
        // A string keeps its bare text and any other JSON value its serialised form, so a stored
        // number 5 becomes the text "5".
        const QString text = stored->is_string() ? QString::fromStdString(stored->get<std::string>())
                                                 : QString::fromStdString(stored->dump());
        // Both change the memory as they start, so the move is done when setAsideStored returns;
        // the file follows.
        QCoro::Task<void> kept = preferences.setString(bad, text);
        QCoro::Task<void> removed = preferences.remove(key);
        co_await kept;
        co_await removed;
        ks::debugLog(QStringLiteral("%1 set aside as %2").arg(key, bad));
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("%1 not set aside: %2").arg(key, ks::messageOf(failure)));
    }
}

} // namespace

void setAsideStored(Preferences& preferences, const QString& key) {
    moveAside(preferences, key);
}

} // namespace app

/*
 * Turns a decoded update feed into a `FeedRelease`, or into nothing as soon as one field is
 * missing or malformed, so there is no half-filled result to handle.
 */
#include "app/updates/feed_release.h"

#include <QRegularExpression>

namespace app {

std::optional<FeedRelease> FeedRelease::parse(const nlohmann::ordered_json& feed) {
    if (!feed.is_object()) return std::nullopt;
    const auto text = [&feed](const char* key) -> std::optional<QString> {
        const auto found = feed.find(key);
        if (found == feed.end() || !found->is_string()) return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const std::optional<QString> version = text("version");
    const std::optional<QString> file = text("file");
    const std::optional<QString> sha512 = text("sha512");
    const auto size = feed.find("size");
    if (!version || !file || !sha512 || size == feed.end() || !size->is_number_integer()) return std::nullopt;
    // Keeps the name free of folder parts: "../setup.exe" is refused. So is "setup..exe", because
    // ".." is looked for anywhere in the text.
    if (file->isEmpty() || file->contains(QLatin1Char('/')) || file->contains(QLatin1Char('\\')) ||
        file->contains(QLatin1String("..")))
        return std::nullopt;
    static const QRegularExpression digest(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{128}")));
    if (!digest.match(*sha512).hasMatch()) return std::nullopt;
    // Lower case lets releases whose digests differ only in letter case compare equal.
    return FeedRelease{*version, *file, sha512->toLower(), size->get<qint64>()};
}

} // namespace app

#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The sentence shown for a server's connection failure, from the text the app state recorded.
// `plexAccountHost` is the host of the Plex account service; none takes the build's.
QString describeIssue(const std::optional<QString>& error, const std::optional<QString>& plexAccountHost = std::nullopt);
// Why "Manage sources…" and a signed-out server's "Sign in" do nothing in this version: both
// need the settings, which it has not got yet.
QString manageSourcesMissing();
QString signInAgainMissing();
// "Not reachable", or "Not reachable since " and the clock time.
QString issueTitle(const std::optional<QDateTime>& downSince);
// The local time as 24-hour "HH:mm".
QString clockTime(const QDateTime& time);
// A server address fit to show: the user name and password before the host are gone and every
// query value is masked; the scheme, host, port and path stay as they are.
QString shownAddress(const QString& url);
// The address without its scheme, its middle segments replaced by "…" until `fits` accepts it;
// the last segment always stays.
QString middleTruncatePath(const QString& path, const std::function<bool(const QString&)>& fits);

} // namespace app

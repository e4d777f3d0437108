#pragma once

#include "ks_core/models/track.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

// What a page offers to the search palette's "here" scope: its name, its picture, its tracks in
// the order it shows them, and what showing or playing the row at an index does there.
struct SearchHere {
    QString label;
    std::optional<QString> art; // an image address
    std::function<QList<ks::Track>()> tracks;
    std::function<void(qsizetype)> show;
    std::function<void(qsizetype)> playFrom;

    // The indexes, ascending, of the tracks whose title, artist and album together hold every
    // word of the query (lower-cased, split at white space); none for a query without words.
    static QList<qsizetype> matches(const QList<ks::Track>& tracks, const QString& query);
    // What each track is matched against, made once for the queries that follow: its title,
    // artist and album, lower-cased.
    static QStringList haystacks(const QList<ks::Track>& tracks);
    // `matches` over the `haystacks` of the tracks.
    static QList<qsizetype> matchesIn(const QStringList& haystacks, const QString& query);
};

} // namespace app

#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// One piece of a credit line: plain text, or a link standing for one credited artist.
struct CreditSpan {
    QString text;
    std::optional<ks::ArtistRef> link;
    int nameIndex = -1; // the link's position among the credited names

    friend bool operator==(const CreditSpan&, const CreditSpan&) = default;
};

// The display line with the parts that name the credited artists (in order, as whole words, in
// any letter case) turned into links; when a name cannot be found after the previous one, the
// credited names as links joined by ", " instead. Empty without names.
QList<CreditSpan> creditSpans(const QString& displayLine, const QList<ks::ArtistRef>& names);

// The credited names of a track's line: its credits whose trimmed names are not empty.
QList<ks::ArtistRef> trackCreditNames(const ks::Track& track);
// The pieces of a track's credit line: a track of the opened files shows its artist line plain.
QList<CreditSpan> trackCreditSpans(const ks::Track& track);
// The pieces of an album's credit line between a prefix and a suffix: plain text when the album
// lists no artists.
QList<CreditSpan> albumCreditSpans(const ks::Album& album, const QString& prefix = {}, const QString& suffix = {});

// The pieces as the styled text of a QML Text: each link "artist:<name index>", every outside
// text escaped so that markup-looking names show as written. A trailing link is "trailing:".
QString creditSpansText(const QList<CreditSpan>& spans);
QString creditSpansPlain(const QList<CreditSpan>& spans);

// 3:07, 59:59, 1:02:03.
QString formatDuration(ks::Duration duration);
// The short total length of a list: 42min, 2h, 1h 5min; "under a minute" below a minute (but
// 0min for nothing at all).
QString formatLength(ks::Duration duration);
// The summary to show: none for an empty one and for the boilerplate of video-platform uploads.
std::optional<QString> displaySummary(const std::optional<QString>& text);

} // namespace app

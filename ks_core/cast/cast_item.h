#pragma once

#include "ks_core/models/time_values.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace ks {

// What a speaker is asked to play: one queue entry. Items are the same when their keys are.
struct CastItem {
    QString key; // the queue entry's id as decimal text
    QUrl uri;
    QString title;
    QString artist;
    QString album;
    std::optional<Duration> duration;
    std::optional<QUrl> art;
    std::optional<int> sampleRate;

    bool sameAs(const CastItem& other) const { return key == other.key; }
};

} // namespace ks

#pragma once

#include <QString>

#include <array>

namespace app {

// Tags the raw ids of one source and hands out the same text again for an id met a moment
// before: the album, artist and library ids of neighbouring items repeat, so the items handed out
// share them instead of each holding copies of its own.
class RecentTags {
public:
    explicit RecentTags(QString tag);
    const QString& tag() const { return tag_; }
    QString operator()(const QString& rawId);

private:
    struct Entry {
        QString raw;
        QString tagged;
    };
    QString tag_;
    std::array<Entry, 64> entries_;
};

} // namespace app

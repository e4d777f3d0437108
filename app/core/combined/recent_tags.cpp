#include "app/core/combined/recent_tags.h"

#include "app/core/combined/combined_ids.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace app {
namespace {

// A quick spread of an id over the entries from its length and last characters, where ids of
// one source differ most; two ids in one entry only cost a tagging.
std::size_t spreadOf(const QString& id) {
    std::size_t h = std::size_t(id.size());
    const QChar* end = id.constData() + id.size();
    for (qsizetype i = 1; i <= std::min<qsizetype>(4, id.size()); ++i) h = h * 131 + end[-i].unicode();
    return (h * 0x9E3779B97F4A7C15ull) >> 58;
}

} // namespace

RecentTags::RecentTags(QString tag) : tag_(std::move(tag)) {}

QString RecentTags::operator()(const QString& rawId) {
    static_assert(std::tuple_size_v<decltype(entries_)> == 64, "spreadOf gives 6 bits");
    Entry& entry = entries_[spreadOf(rawId)];
    // A tagged id is never null, so an entry never filled never matches.
    if (!entry.tagged.isNull() && entry.raw == rawId) return entry.tagged;
    entry.raw = rawId;
    entry.tagged = ids::tag(tag_, rawId);
    return entry.tagged;
}

} // namespace app

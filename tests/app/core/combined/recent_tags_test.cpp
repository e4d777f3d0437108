#include "app/core/combined/recent_tags.h"

#include "app/core/combined/combined_ids.h"

#include <gtest/gtest.h>

namespace {

TEST(RecentTagsOfASource, handOutWhatTaggingGivesThroughRepeatsAndCrowdedEntries) {
    app::RecentTags tagged(QStringLiteral("s2"));
    // Repeats, ids that differ only early on (they share an entry), the empty id and long ids.
    QStringList raws;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 200; ++i) raws << QStringLiteral("%1-album-0000").arg(i) << QStringLiteral("artist-%1").arg(i % 7);
    raws << QString() << QString() << QStringLiteral("x") << QString(300, QLatin1Char('k'));
    for (const QString& raw : std::as_const(raws)) EXPECT_EQ(tagged(raw), app::ids::tag(QStringLiteral("s2"), raw)) << raw.toStdString();
}

} // namespace

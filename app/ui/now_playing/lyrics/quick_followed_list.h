#pragma once

#include "app/ui/now_playing/lyrics/followed_list.h"

#include <QPointer>
#include <QQuickItem>

namespace app {

// The list of SyncedLyrics.qml as the follower moves it. The view names its parts by property:
// `flickable` (the scrolling list), `content` (the column of rows), `repeater` (which makes the
// rows), `scrolling` (the user is scrolling) and the function `glideTo(offset, animate)`.
class QuickFollowedList final : public FollowedList {
public:
    explicit QuickFollowedList(QQuickItem* view);

    bool hasPosition() const override;
    double offset() const override;
    double minOffset() const override;
    double maxOffset() const override;
    double viewHeight() const override;
    std::optional<std::pair<double, double>> rowSpan(int index) const override;
    bool scrolling() const override;
    void jumpTo(double offset) override;
    void glideTo(double offset, bool animate) override;

private:
    QQuickItem* part(const char* name) const;

    QPointer<QQuickItem> view_;
};

} // namespace app

#pragma once

#include "platform/taskbar_surface.h"

namespace platform {

// Linux desktops have no taskbar buttons or iconic previews: this surface keeps what it was asked
// to show, as a taskbar would, and shows nothing. It tells at once that the window's entry exists.
class RecordedTaskbarSurface final : public TaskbarSurface {
    Q_OBJECT

public:
    RecordedTaskbarSurface();

    bool addButtons(const QList<Button>& buttons) override;
    bool updateButtons(const QList<Button>& buttons) override;
    void setIconicRepresentation(bool on) override { iconic_ = on; }
    void invalidateIconicPictures() override { ++invalidations_; }
    void setIconicThumbnail(const QImage& picture) override { thumbnail_ = picture; }
    void setIconicLivePreview(const QImage& picture, std::optional<QPoint> offset) override;
    int smallIconSize() const override { return 16; }

    // What a taskbar would show now.
    const QList<Button>& buttons() const { return buttons_; }
    bool buttonsAdded() const { return added_; }
    bool iconic() const { return iconic_; }
    int invalidations() const { return invalidations_; }
    const QImage& thumbnail() const { return thumbnail_; }
    const QImage& livePreview() const { return livePreview_; }
    std::optional<QPoint> livePreviewOffset() const { return livePreviewOffset_; }

    // Makes the surface refuse to add or update buttons, as a taskbar without room does.
    void setRefusing(bool refusing) { refusing_ = refusing; }

private:
    QList<Button> buttons_;
    bool added_ = false;
    bool iconic_ = false;
    bool refusing_ = false;
    int invalidations_ = 0;
    QImage thumbnail_;
    QImage livePreview_;
    std::optional<QPoint> livePreviewOffset_;
};

} // namespace platform

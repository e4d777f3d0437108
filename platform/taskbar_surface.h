#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class QWindow;

namespace platform {

// The main window's entry in the desktop's taskbar: playback buttons under its thumbnail, and
// pictures of the program's choosing in place of the thumbnail and of the peek preview.
// Pictures are 32-bit images with straight alpha (QImage::Format_ARGB32).
class TaskbarSurface : public QObject {
    Q_OBJECT

public:
    struct Button {
        int id = 0;
        QImage icon;
        QString tooltip;
        bool enabled = false;

        bool operator==(const Button&) const = default;
    };

    virtual bool addButtons(const QList<Button>& buttons) = 0;
    virtual bool updateButtons(const QList<Button>& buttons) = 0;
    // With an iconic representation on, the taskbar asks for the pictures below.
    virtual void setIconicRepresentation(bool on) = 0;
    virtual void invalidateIconicPictures() = 0;
    virtual void setIconicThumbnail(const QImage& picture) = 0;
    // The offset places the picture inside the window's frame; none places it at the corner.
    virtual void setIconicLivePreview(const QImage& picture, std::optional<QPoint> offset) = 0;
    // The size at which button icons are drawn.
    virtual int smallIconSize() const = 0;

    // The surface of this desktop for the window.
    static std::unique_ptr<TaskbarSurface> create(QWindow* window);

Q_SIGNALS:
    // The taskbar made the window's entry (again): buttons must be added anew.
    void entryCreated();
    void buttonClicked(int id);
    // The taskbar asks for a thumbnail of at most this size.
    void thumbnailRequested(int maxWidth, int maxHeight);
    void livePreviewRequested();

protected:
    using QObject::QObject;
};

} // namespace platform

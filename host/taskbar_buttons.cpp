/*
 * Links the window's taskbar entry with the app: clicks go to the app as method calls, and the app
 * sends back glyphs, button states and cover art. The buttons appear once the entry exists and all
 * four glyphs have come, in whichever order, and updateButtons is the one place that checks this.
 * Valid art switches the entry to pictures supplied from here, which the surface asks for by
 * signal; anything else sent as art switches it back. The peek preview shows the window itself, or
 * the picture kept from before it was minimised.
 */
#include "host/taskbar_buttons.h"

#include "host/taskbar_pictures.h"


namespace host {
namespace {

// The type is checked first because QVariant would also convert a string or a double. A missing
// key gives an invalid value and so none.
std::optional<qint64> integerArgument(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) return value.toLongLong();
    return std::nullopt;
}

bool boolArgument(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QByteArray> bytesArgument(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

// Anything but a map reads as an empty one, so every key then counts as missing.
QVariantMap mapOf(const QVariant& arguments) {
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

// A new QImage holds undefined pixels until it is filled.
QImage transparentPixel() {
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    return pixel;
}

} // namespace

TaskbarButtons::TaskbarButtons(ks::ChannelMessenger* messenger, std::unique_ptr<platform::TaskbarSurface> surface,
                               platform::SystemTheme& theme, WindowPictures& window)
    : surface_(std::move(surface)), theme_(theme), window_(window), light_(theme.isLight()),
      channel_(messenger, QStringLiteral("kestrand/taskbar"), ks::ChannelMessenger::End::host) {
    using Surface = platform::TaskbarSurface;
    // The surface is sender and context of these connections, so they end with it. The lambdas
    // hold this, which stays valid because the class can be neither copied nor moved.
    QObject::connect(surface_.get(), &Surface::entryCreated, surface_.get(), [this] { entryCreated(); });
    QObject::connect(surface_.get(), &Surface::buttonClicked, surface_.get(), [this](int id) {
        static const std::array<QString, 3> methods{QStringLiteral("previous"), QStringLiteral("playPause"),
                                                    QStringLiteral("next")};
        // The ids are those of buttonTable. Id 1 sends "playPause" whichever of its two glyphs is
        // shown, so the app decides what the click means.
        if (id >= 0 && id < int(methods.size())) channel_.invokeMethod(methods[id]);
    });
    QObject::connect(surface_.get(), &Surface::thumbnailRequested, surface_.get(), [this](int maxWidth, int maxHeight) {
        setThumbnail(maxWidth, maxHeight);
        setLivePreview();
    });
    QObject::connect(surface_.get(), &Surface::livePreviewRequested, surface_.get(), [this] { setLivePreview(); });
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
        handleCall(call, std::move(result));
    });
}

// The handler holds this and must not be called once the object is going.
TaskbarButtons::~TaskbarButtons() { channel_.setMethodCallHandler({}); }

// Ids and glyph indexes differ, because play and pause share a button: while playing, id 1 shows
// glyphs_[2], and id 2 shows glyphs_[3].
QList<platform::TaskbarSurface::Button> TaskbarButtons::buttonTable() const {
    return {
        {0, glyphs_[previous], QStringLiteral("Previous"), track_},
        {1, glyphs_[playing_ ? pause : play], playing_ ? QStringLiteral("Pause") : QStringLiteral("Play"), playable_},
        {2, glyphs_[next], QStringLiteral("Next"), track_},
    };
}

QVariantMap TaskbarButtons::styleMap() const {
    return {{QStringLiteral("size"), surface_->smallIconSize()}, {QStringLiteral("light"), light_}};
}

// The signal can come again for a new entry, which has no buttons yet; clearing buttonsAdded_
// makes them be added anew.
void TaskbarButtons::entryCreated() {
    buttonsReady_ = true;
    buttonsAdded_ = false;
    updateButtons();
}

void TaskbarButtons::updateButtons() {
    if (!buttonsReady_) return;
    if (std::any_of(glyphs_.cbegin(), glyphs_.cend(), [](const QImage& glyph) { return glyph.isNull(); })) return;
    const auto buttons = buttonTable();
    if (buttonsAdded_) {
        surface_->updateButtons(buttons);
        return;
    }
    // If adding fails, an update is tried, in case the entry already has the buttons. If both fail
    // the flag stays false, and the next call starts with adding again.
    buttonsAdded_ = surface_->addButtons(buttons) || surface_->updateButtons(buttons);
}

void TaskbarButtons::themeChanged() {
    const bool light = theme_.isLight();
    // The app hears of a real change alone, measured against the value that styleMap last could
    // report.
    if (light == light_) return;
    light_ = light;
    channel_.invokeMethod(QStringLiteral("style"), styleMap());
}

// Has to run while the window can still be drawn. It asks the window directly, since snapshot()
// gives none for a window that already counts as minimised. Without art no picture is kept.
void TaskbarButtons::minimising() {
    if (!iconic_) return;
    kept_ = window_.takeSnapshot();
}

void TaskbarButtons::restored() { kept_.reset(); }

void TaskbarButtons::setArt(const QVariant& arguments) {
    const QVariantMap map = mapOf(arguments);
    const qint64 width = integerArgument(map, QStringLiteral("width")).value_or(0);
    const qint64 height = integerArgument(map, QStringLiteral("height")).value_or(0);
    const auto pixels = bytesArgument(map, QStringLiteral("pixels"));
    const auto expected = pictureByteCount(width, height, artSideLimit);
    // The byte count must fit the stated size before the pixels are read. A missing side counts as
    // 0.
    if (expected && pixels && pixels->size() == *expected) {
        art_ = pictureFromRgba(*pixels, int(width), int(height));
        if (!iconic_) {
            iconic_ = true;
            surface_->setIconicRepresentation(true);
        }
        // Pictures made from the earlier art are out of date, so the surface is told to drop them.
        surface_->invalidateIconicPictures();
        return;
    }
    // Art that is missing or does not fit removes the current art, so a call without pixels is
    // enough to clear it.
    art_ = QImage();
    if (iconic_) {
        iconic_ = false;
        surface_->setIconicRepresentation(false);
    }
    kept_.reset();
}

void TaskbarButtons::setGlyphs(const QVariant& arguments) {
    const QVariantMap map = mapOf(arguments);
    const qint64 size = integerArgument(map, QStringLiteral("size")).value_or(0);
    const auto expected = pictureByteCount(size, size, glyphSizeLimit);
    if (!expected) return;
    // Collected apart from glyphs_, so a bad third glyph leaves the old set whole. Unlike art, a
    // bad set clears nothing.
    std::array<QImage, 4> made;
    // The order must be that of the Glyph enum, because buttonTable picks the pictures by it.
    const std::array<QString, 4> keys{QStringLiteral("previous"), QStringLiteral("play"), QStringLiteral("pause"),
                                      QStringLiteral("next")};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto bytes = bytesArgument(map, keys[i]);
        if (!bytes || bytes->size() != *expected) return; // all four or none
        made[i] = pictureFromRgba(*bytes, int(size), int(size));
    }
    glyphs_ = std::move(made);
    updateButtons();
}

std::optional<WindowSnapshot> TaskbarButtons::snapshot() {
    if (window_.isMinimised() || !window_.isVisible()) return std::nullopt;
    return window_.takeSnapshot();
}

void TaskbarButtons::setThumbnail(int maxWidth, int maxHeight) {
    if (art_.isNull() || maxWidth < 1 || maxHeight < 1) return;
    const QSize size = thumbnailSize(art_.size(), maxWidth, maxHeight);
    // The target size is already worked out, so the scaling fills it exactly.
    surface_->setIconicThumbnail(opaque(art_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TaskbarButtons::setLivePreview() {
    if (auto fresh = snapshot()) {
        surface_->setIconicLivePreview(opaque(fresh->picture), fresh->offset);
    } else if (kept_) {
        surface_->setIconicLivePreview(opaque(kept_->picture), kept_->offset);
    } else {
        // With neither a fresh nor a kept picture, the request is still answered, by one invisible
        // pixel.
        surface_->setIconicLivePreview(transparentPixel(), std::nullopt);
    }
}

void TaskbarButtons::handleCall(const ks::MethodCall& call, ks::MethodResult result) {
    if (call.method == QLatin1String("start")) {
        result.success(styleMap());
    } else if (call.method == QLatin1String("art")) {
        setArt(call.arguments);
        result.success();
    } else if (call.method == QLatin1String("glyphs")) {
        setGlyphs(call.arguments);
        result.success();
    } else if (call.method == QLatin1String("buttons")) {
        // All three flags are replaced at once: a map with just "playing" set to true shows the
        // pause glyph but disables all three buttons.
        const QVariantMap map = mapOf(call.arguments);
        track_ = boolArgument(map, QStringLiteral("track"));
        playable_ = boolArgument(map, QStringLiteral("playable"));
        playing_ = boolArgument(map, QStringLiteral("playing"));
        updateButtons();
        result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace host

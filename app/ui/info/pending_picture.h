#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// One picture the metadata editor may change (a cover, an artist's photo or background): what
// is pending (new bytes with the credit of an online pick, or a removal; never both), what the
// last save of the dialog wrote, and whether a picture is being read.
struct PendingPicture {
    std::optional<QByteArray> bytes;
    std::optional<QString> credit;
    bool removed = false;
    std::optional<QByteArray> savedBytes;
    bool savedRemoved = false;
    bool busy = false;

    bool pending() const { return bytes.has_value() || removed; }
    void set(QByteArray picture, std::optional<QString> from);
    void remove();
    void revert();
    // The pending change was written: it becomes what the dialog shows from now on.
    void saved();
    // The bytes to show: the pending ones, else the saved ones; none when removal is pending.
    std::optional<QByteArray> shownBytes() const;

    // A chosen or dropped file must be a JPG, PNG or WebP picture, by its extension.
    static bool takesFile(const QString& path);
    // "1200 × 800  ·  JPEG", or only the format when the size cannot be read from the header.
    static QString detailOf(const QByteArray& picture);
    // The bytes as an address the views show from memory.
    static QString addressOf(const QByteArray& picture);
    // The largest file read as a picture: bigger ones are no artwork.
    static constexpr qint64 largestFile = 64 * 1024 * 1024;
};

} // namespace app

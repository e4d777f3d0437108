#pragma once

#include "ks_core/tags/audio_metadata.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace ks {

// A cover that stays in the audio file whose tags hold it: the scan records where it is instead
// of copying it. It names the file, the file's modification time and size when it was read, and
// where the picture stands: the place of its bytes, or, for a tag that does not keep them as they
// are, its position among the pictures the tag reader gives. Its key is the picture key the
// library stores and shows ("kestrand-cover:" followed by the file's path and these numbers).
struct EmbeddedCover {
    QString file;
    qint64 modifiedMs = 0;
    qint64 size = 0;
    std::optional<PicturePlace> place;
    int index = 0; // among the tag's pictures, when there is no place

    // No cover is read with more bytes than this.
    static constexpr qint64 largestBytes = 64LL << 20;

    static QString scheme();
    QUrl url() const;
    QString key() const { return url().toString(QUrl::FullyEncoded); }
    // None for an address or key that is not an embedded cover's.
    static std::optional<EmbeddedCover> fromUrl(const QUrl& url);
    static std::optional<EmbeddedCover> fromKey(const QString& key);
    static bool isKey(const QString& key);

    // The cover's encoded bytes as the file holds them now: read at the recorded place while the
    // file is as the scan saw it; once it changed, its tags are read again and their cover (the
    // first front cover, else the first picture) is taken, so a changed file never shows the
    // picture it held before. Throws Error when the file is gone or holds no cover now.
    QByteArray bytes() const;
    // Whether the file is still the one the scan read (same modification time and size).
    bool fileUnchanged() const;
};

} // namespace ks

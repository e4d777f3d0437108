#pragma once

#include "app/artwork/artwork_http.h"
#include "app/core/lyrics/shared_task.h"
#include "ks_core/models/artwork_candidate.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QSize>

#include <deque>
#include <memory>
#include <optional>

namespace app {

// The picture files of the artwork search: the download of the chosen picture, shrunk on a worker
// when it is very large, and the sizes of offered pictures read from the start of their files.
// What is downloaded is untrusted: its body is capped, it is decoded within an allocation limit,
// and the size that counts is the decoded one, not the one its header claims. Used on the UI
// thread only.
class PictureFetch {
public:
    static constexpr int downloadTimeoutMs = 60'000;
    static constexpr qint64 downloadLimit = qint64(64) << 20;
    // What a decode may allocate, in megabytes: a picture of 64 million pixels at four bytes each.
    static constexpr int decodeLimitMb = 256;
    static constexpr int longestSide = 3000;
    static constexpr int jpegQuality = 92;
    static constexpr qint64 probeBytes = 262'144;
    static constexpr int probeWaitMs = 15'000;
    static constexpr int probesAtOnce = 3;

    PictureFetch(ArtworkHttp& http, HttpHeaders headers);
    ~PictureFetch();

    // The picture to store: as it came when its longer side is at most 3000 pixels, else a JPEG
    // of it at 3000. Fails with ArtworkSearchError.
    QCoro::Task<QByteArray> download(ks::ArtworkCandidate candidate);
    // The candidate's own size when it carries one, else the size its file's header tells; none
    // when it cannot be told. One answer per full-size address for the life of the finder.
    QCoro::Task<std::optional<QSize>> sizeOf(ks::ArtworkCandidate candidate);

    // The size at the start of the file at `address`; never fails. At most three at once.
    QCoro::Task<std::optional<QSize>> probe(QUrl address);

    // Decodes and, when its longer side passes 3000 pixels, shrinks a picture; the same bytes
    // when it is small enough. Fails with "That image could not be read." Runs on any thread.
    static QByteArray shrunk(const QByteArray& body);
    // The picture the bytes hold, decoded within the allocation limit; a null image when they
    // hold none or it would take more. Runs on any thread.
    static QImage decoded(const QByteArray& body);
    // The picture as a JPEG at quality 92; empty when it cannot be encoded.
    static QByteArray jpegOf(const QImage& picture);

private:
    QCoro::Task<std::optional<QSize>> readStart(QUrl address);

    ArtworkHttp& http_;
    HttpHeaders headers_;
    QHash<QString, SharedTask<std::optional<QSize>>> sizes_;
    int probing_ = 0;
    std::deque<std::shared_ptr<Latch>> waiting_;
    // False once the fetch is gone: a probe that ends later must not count itself off.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app

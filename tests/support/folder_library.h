#pragma once

#include "tests/support/audio_fixtures.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kstest {

// One album of a music folder that the fixtures make: its files lie in a folder of their own,
// tagged with the album's texts, and `cover`, when given, is the colour of the folder's
// "cover.png", or with `coverInTags` of a front cover in every track's tags.
struct FixtureAlbum {
    QString artist;
    QString title;
    int year = 0;
    QString genre;
    QString composer;
    std::optional<unsigned> cover; // 0xRRGGBB
    bool coverInTags = false;
    QStringList tracks;
    int seconds = 1; // the length of each track
    AudioFormat format = AudioFormat::Flac;
    // Synchronised lyrics (LRC text) kept beside the first track as a sidecar file.
    QString firstTrackLrc;
};

// Makes the albums under `folder` ("NN <artist>/NN <title>/NN <track><extension>", names cut to
// what a file system takes) with one run of the tag writer; the cover is a 600 px square of its
// colour. Answers the files' paths in album and track order.
QStringList makeFolderLibrary(const QString& folder, const std::vector<FixtureAlbum>& albums);

// The path of the album's folder that makeFolderLibrary makes under `folder`.
QString albumFolder(const QString& folder, const std::vector<FixtureAlbum>& albums, qsizetype index);

// A library to look at: albums of several artists, genres and composers with covers of different
// colours, a title of 300 characters, right-to-left texts, texts that look like HTML, and an album
// without a cover. The first album's tracks last three minutes and its first track has
// synchronised lyrics; the first tracks of the second album and of the right-to-left one have
// plain lyrics (the latter a line of 300 characters).
const std::vector<FixtureAlbum>& showcaseAlbums();

} // namespace kstest

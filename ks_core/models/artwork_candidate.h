#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace ks {

// One picture an online search offers.
struct ArtworkCandidate {
    QString provider; // the service, as shown to the user
    QUrl thumbUri;    // a small picture for the chooser
    QUrl uri;         // the full-size picture
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> caption; // a title or name, with " · " and the year, disambiguation or kind
    std::optional<QString> credit; // an attribution line shown with the picture

    friend bool operator==(const ArtworkCandidate&, const ArtworkCandidate&) = default;
};

} // namespace ks

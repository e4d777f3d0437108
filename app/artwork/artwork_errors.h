#pragma once

#include "ks_core/base/error.h"

#include <QObject>
#include <QString>

#include <stdexcept>

namespace app {

// The failure of an artwork search that the user sees, as a sentence shown unchanged;
// `connectionFailure` tells that the services could not be reached at all.
class ArtworkSearchError : public ks::Error {
public:
    ArtworkSearchError(const QString& sentence, bool connectionFailure)
        : ks::Error(sentence), connectionFailure_(connectionFailure) {}

    bool connectionFailure() const { return connectionFailure_; }

    // "Could not reach the artwork services. Check your connection."
    static ArtworkSearchError unreachable();
    // "The artwork services could not be searched."
    static ArtworkSearchError notSearched();
    // "That image could not be read."
    static ArtworkSearchError unreadableImage();

private:
    bool connectionFailure_;
};

// A source's own failure that is worth a crash report: its answer was not what it should be.
class ArtworkSourceError : public ks::Error {
public:
    ArtworkSourceError(QString source, const QString& message)
        : ks::Error(message), source_(std::move(source)) {}

    QString source() const { return source_; }
    // "ArtworkSourceError (Apple Music): The search answer could not be read."
    virtual QString text() const;

private:
    QString source_;
};

// An answer of a shape that the reader did not expect (a member of another JSON type); the
// search tells it as a source failure "Its answer could not be read: …".
class AnswerShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one-shot stop of one search, shared by the search and every request it started.
class ArtworkStop : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool stopped() const { return stopped_; }
    void fire() {
        if (stopped_) return;
        stopped_ = true;
        Q_EMIT fired();
    }

Q_SIGNALS:
    void fired();

private:
    bool stopped_ = false;
};

} // namespace app

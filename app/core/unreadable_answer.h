#pragma once

#include "ks_core/base/error.h"

#include <QString>

namespace app {

// A server's answer that could not be read: it is not JSON, it nests too deeply, or it is larger
// than the request allows. The reason completes a sentence ("it is nested more than 256 levels
// deep"); each source tells the failure in its own words with toldAs.
class UnreadableAnswer : public ks::Error {
public:
    explicit UnreadableAnswer(const QString& reason);

    QString reason() const { return reason_; }

    // The same failure told as "<lead>: <reason>.", e.g. "The Subsonic answer could not be read:
    // it is larger than 128 MB.".
    UnreadableAnswer toldAs(const QString& lead) const;

private:
    UnreadableAnswer(const QString& lead, const QString& reason);

    QString reason_;
};

} // namespace app

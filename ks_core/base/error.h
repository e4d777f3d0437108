#pragma once

#include <QString>

#include <stdexcept>

namespace ks {

// A failure whose message is a full English sentence that can be shown to the user as is.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& sentence);

    QString message() const { return sentence_; }

private:
    QString sentence_;
};

// The message of any caught exception, as a sentence for the log or the screen.
QString messageOf(const std::exception& failure);
QString messageOf(std::exception_ptr failure);

} // namespace ks

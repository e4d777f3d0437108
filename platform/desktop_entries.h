#pragma once

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace platform {

// A desktop entry that could not be written or removed, or a desktop that did not take it.
class DesktopEntryError : public std::runtime_error {
public:
    explicit DesktopEntryError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    QString message() const { return message_; }

private:
    QString message_;
};

// The entries of the user's desktop that name this program: the one through which the file
// manager offers it for audio files, and the one that starts it when the user logs in. Each names
// the program by the path given, so rewriting them makes them follow the program when it moves.
class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;

    // Writes the user's entry that offers the program at `program` for the audio types, or
    // removes it, and brings the desktop's list of such entries up to date. Fails with a
    // DesktopEntryError.
    virtual QCoro::Task<void> offerForFiles(QString program, bool on) = 0;
    // Writes the entry that starts the program with "--at-login" when the user logs in, or removes
    // it. Fails with a DesktopEntryError.
    virtual void startAtLogin(const QString& program, bool on) = 0;

    // The entries of this user's desktop.
    static DesktopEntries& system();
};

} // namespace platform

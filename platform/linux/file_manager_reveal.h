#pragma once

#include "platform/file_reveal.h"

#include <QDBusConnection>

namespace platform {

// The freedesktop file manager interface (org.freedesktop.FileManager1: ShowItems for a file,
// ShowFolders for a folder) on a bus. Without a file manager on the bus, a folder that exists
// here, or the folder holding a file, is opened as a folder; a file itself never is.
class FileManagerReveal final : public FileReveal {
public:
    explicit FileManagerReveal(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool reveal(const QString& path, bool folder) override;

    // How long the file manager may take to answer.
    static constexpr int answerMs = 3000;

private:
    bool askFileManager(const QString& path, bool folder);

    QDBusConnection bus_;
};

} // namespace platform

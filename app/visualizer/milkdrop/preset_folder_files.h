#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// Writes files into the presets folder without ever leaving it: a relative name that is absolute
// or climbs with ".." is refused, folders are made one by one and a link met on the way is not
// followed, and each file is written to a ".tmp" sibling opened with exclusive create and no
// follow, then renamed into place, so that a crash never leaves half a file under its name.
// Safe on any thread; each instance is used by one thread at a time.
class PresetFolderFiles {
public:
    enum class Outcome { written, existed, outside };
    static constexpr qint64 sizeLimit = 64 * 1024 * 1024;

    // The folder must exist.
    explicit PresetFolderFiles(const QString& folder);

    const QString& canonicalFolder() const { return canonical_; }
    // Whether a path is the folder itself or lies within it, on canonical paths.
    bool isInside(const QString& path) const;
    // The parts of a name inside the folder, split at "/"; none when it would lead outside.
    static std::optional<QStringList> partsOf(const QString& relative);

    // Writes the bytes under the relative parts. Without `replace`, a file that is there stays
    // and gives `existed` (also when another writer got there first). Throws ks::Error on a
    // failure of the file system.
    Outcome write(const QStringList& parts, const QByteArray& bytes, bool replace) const;
    // Copies a file (at most sizeLimit bytes) under the relative parts, never over a file there.
    // Throws ks::Error for a source that is not a regular file (a pipe is never opened), too
    // large or unreadable.
    Outcome copy(const QString& source, const QStringList& parts) const;

private:
    QString folder_;
    QString canonical_;
};

} // namespace app

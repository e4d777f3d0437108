#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace ks {

// A set of paths that can tell whether it holds a path or one of its folders. Paths compare by
// the platform's rules: without regard to case on Windows, exactly elsewhere (a case-sensitive
// file system can hold "abba/x.flac" beside "Abba/x.flac", and one must not stand for the other).
class PathSet {
public:
    PathSet() = default;
    explicit PathSet(const QStringList& paths);

    void add(const QString& path);
    bool isEmpty() const { return paths_.isEmpty(); }
    // Whether the path itself or any folder above it is in the set.
    bool covers(const QString& path) const;

    // The form in which the platform compares paths.
    static QString keyOf(const QString& path);
    // The folder above a path; a root is its own parent.
    static QString parentOf(const QString& path);

private:
    QSet<QString> paths_;
};

} // namespace ks

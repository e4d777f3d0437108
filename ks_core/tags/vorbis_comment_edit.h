#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ks {

struct TagEdit;

// One Vorbis comment as it stands in the file: "KEY=value", the key spelled as written.
struct VorbisComment {
    QByteArray entry;

    static VorbisComment of(const QString& key, const QString& value);

    QString key() const;   // the part before the first "=" (all of it when there is none)
    QString value() const; // the part after it

    friend bool operator==(const VorbisComment&, const VorbisComment&) = default;
};

// Puts the edit into a file's comments (pictures are not comments). A replaced comment keeps the
// place of the first comment it replaces; every comment the edit does not touch stays as it was,
// where it was.
void editVorbisComments(QList<VorbisComment>& comments, const TagEdit& edit);

} // namespace ks

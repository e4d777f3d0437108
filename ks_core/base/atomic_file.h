#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace ks {

// Writes a file so that readers see either the old content or the new one, never a part:
// the bytes go to "<target>.tmp", are flushed to disk, and the sibling then replaces the target.
// On any failure the ".tmp" sibling is removed and an Error is thrown; the target is untouched.
// Writes of one target from several threads run one after the other; the folder is synced after
// the replace so that the new name survives a power cut.
void writeFileAtomically(const QString& target, const QByteArray& bytes);

// The same for content that is produced piece by piece; `write` may throw to abandon the write.
void writeFileAtomically(const QString& target, const std::function<void(QIODevice& out)>& write);

QString temporarySiblingOf(const QString& target);

} // namespace ks

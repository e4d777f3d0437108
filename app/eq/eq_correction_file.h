#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_correction.h"
#include "ks_core/base/error.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace app {

// What a parametric equalizer text gave: its bands in file order and how many lines could not be read.
struct EqImport {
    QList<EqBand> bands;
    int unreadLines = 0;
};

// An imported correction file: its name as shown (without folders) and what it gave.
struct EqFileRead {
    QString fileName;
    EqImport read;

    // None when no band was read.
    std::optional<EqCorrection> correction() const;
    // What to tell the user after the import.
    QString message() const;
};

// Reads the parametric equalizer text of correction files ("Filter 1: ON PK Fc 105 Hz Gain 4.0
// dB Q 0.7", preamp lines, comments). Never fails: unreadable lines are counted.
EqImport parseEqFile(const QString& text);
// The band of one filter of such a file; none for a type it does not know or a gain it lacks.
std::optional<EqBand> eqFileBand(const QString& type, std::optional<double> gain, std::optional<double> q,
                                 double frequency, std::optional<double> shelfSlope = std::nullopt);
// The model and source of a correction read from a file of that name.
std::pair<QString, QString> correctionNames(const QString& fileName);

// The most a correction file may hold; real ones are a few KB.
inline constexpr qint64 correctionFileLimit = 1 << 20;

// A file too large to be a correction file, refused before it is read.
class EqFileTooLarge : public ks::Error {
public:
    using ks::Error::Error;
};

// Reads the file at the path, which the user chose (see readPickedFile: it never blocks on a
// pipe or a device); throws ks::Error when it cannot be read, is not a regular file or is not
// UTF-8 text, and EqFileTooLarge when it holds more than `correctionFileLimit` bytes. Blocking.
EqFileRead readCorrectionFile(const QString& path);
// The text that gives these bands back: a preamp line, then one filter line per section.
QString exportParametricEq(const QList<EqBand>& bands);
// Writes the correction's bands to the path (through a ".tmp" sibling); throws ks::Error when
// it cannot be written or something other than a file stands at the path.
void writeCorrectionFile(const QString& path, const EqCorrection& correction);
// The name the save dialog suggests for the correction: its model's name without "/" or "\\".
QString exportFileName(const EqCorrection& correction);

} // namespace app

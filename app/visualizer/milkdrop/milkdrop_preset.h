#pragma once

#include <QHashFunctions>
#include <QString>

namespace app {

// One preset file of the presets folder, known everywhere by its relative name (parts joined
// with "/"); two presets are the same preset when their relative names are equal.
struct MilkdropPreset {
    QString path;     // absolute
    QString relative; // inside the presets folder, such as "Kestrand/Kestrand - Lock.milk"

    // The last part without its extension.
    QString name() const;
    // The parts before the last, joined with "/"; "" directly in the presets folder.
    QString group() const;

    friend bool operator==(const MilkdropPreset& a, const MilkdropPreset& b) { return a.relative == b.relative; }
};

inline size_t qHash(const MilkdropPreset& preset, size_t seed = 0) {
    return qHash(preset.relative, seed);
}

// What an import did: presets copied, presets that were there already, presets whose copy failed.
struct MilkdropImport {
    int saved = 0;
    int already = 0;
    int failedCopies = 0;

    friend bool operator==(const MilkdropImport&, const MilkdropImport&) = default;
};

} // namespace app

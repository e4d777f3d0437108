#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_correction.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// One filter of a stored measurement, as the database gives it.
struct EqStoredFilter {
    QString type;
    double freq = 0;
    double gain = 0;
    double q = 0;
};

// One measurement of a headphone model and the filters that correct it.
struct EqMeasurement {
    QString source; // the label it is offered under
    QString form;   // "over-ear", "in-ear", "earbud" or another word
    QList<EqStoredFilter> filters;

    QString formLabel() const;
    // The filters that make bands; those with no frequency or an unknown type are left out.
    QList<EqBand> bands() const;
};

struct EqHeadphone {
    QString name;
    QList<EqMeasurement> measurements;

    // The measurement a correction was taken from, when the correction is of this model.
    const EqMeasurement* measurementOf(const EqCorrection& correction) const;
    EqCorrection correction(const EqMeasurement& measurement) const;
};

// The ready-made headphone corrections shipped with the program, searched by name.
class EqHeadphones {
public:
    // The asset in the program's resources.
    static QString assetPath();

    // The database, read once per process from the file (the shipped asset unless given) on a
    // thread of its own. Callers share one pending or finished load; a failed load is forgotten,
    // so that the next call tries again. Throws ks::Error when it cannot be read.
    static QCoro::Task<std::shared_ptr<const EqHeadphones>> load(QString path = assetPath());
    // Gunzips and reads the database; throws ks::Error for anything that is not in its format.
    static EqHeadphones parse(const QByteArray& gzipped);

    const QList<EqHeadphone>& models() const { return models_; }
    // The models whose names hold every word of the query, best first; every model for a blank query.
    QList<const EqHeadphone*> search(const QString& query) const;
    // The model a correction of the database was taken from, or none.
    const EqHeadphone* of(const EqCorrection& correction) const;

private:
    QList<EqHeadphone> models_;
    QStringList folded_;
    QList<QList<qsizetype>> wordStarts_;
};

// The matching form of a name: lower case, common accents folded, and only letters and digits kept.
QString eqFold(const QString& text);

} // namespace app

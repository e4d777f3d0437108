/*
 * Turns a gzipped JSON list of headphone measurements into a searchable set of models, and links
 * equalizer corrections back to the measurement they came from. load runs parse on a new thread
 * and shares the result between callers. parse decompresses, checks and labels the entries, and
 * prepares for each model a folded name and its word starts, which search uses by the same index.
 * The pointers that search, of and measurementOf return point into the database or model and last
 * only as long as it does.
 */
#include "app/eq/eq_headphones.h"

#include "app/eq/eq_correction_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/worker_thread.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QCoroFuture>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// Goes in front of the source in each correction made here. of rejects a correction without it and
// measurementOf compares the whole label, so changing the text cuts the tie to corrections made
// with the old one.
const QString autoEqMark = QStringLiteral("AutoEq · ");

[[noreturn]] void unreadable(const QString& why) {
    throw ks::Error(QStringLiteral("The headphone database could not be read: %1.").arg(why));
}

QByteArray gunzip(const QByteArray& gzipped) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so the trailer's
    // checksum is verified too.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) unreadable(QStringLiteral("the decompressor did not start"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.constData()));
    stream.avail_in = uInt(gzipped.size());
    QByteArray out;
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END) out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        // Input used up while the buffer still has room means that inflate has nothing more to
        // give, yet no end was seen. A full buffer may leave output held back, so that case goes
        // another round.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR; // cut short
    }
    // Runs before the status check, since unreadable throws and would leave zlib's state
    // allocated.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) unreadable(QStringLiteral("it is not a complete gzip stream"));
    return out;
}

QString textAt(const Json& value, const char* what) {
    if (!value.is_string()) unreadable(QStringLiteral("%1 is not a text").arg(QLatin1String(what)));
    return QString::fromStdString(value.get<std::string>());
}

double numberAt(const Json& value) {
    if (!value.is_number()) unreadable(QStringLiteral("a filter value is not a number"));
    return value.get<double>();
}

// A measurement as stored, before its label is settled: parse needs all sources of a model first,
// to see which are equal.
struct Raw {
    QString source;
    std::optional<QString> rig;
    QString form;
    QList<EqStoredFilter> filters;
};

// Expects [source, rig or null, form, filters], where filters is one flat list in groups of type,
// frequency, gain and q. A list of 6 values gives one filter; the 2 left over are type-checked and
// dropped.
Raw measurementFrom(const Json& item) {
    if (!item.is_array() || item.size() != 4) unreadable(QStringLiteral("a measurement is not a list of four"));
    Raw raw;
    raw.source = textAt(item[0], "a source");
    if (!item[1].is_null()) raw.rig = textAt(item[1], "a rig");
    raw.form = textAt(item[2], "a form");
    const Json& flat = item[3];
    if (!flat.is_array()) unreadable(QStringLiteral("the filters are not a list"));
    for (size_t at = 0; at < flat.size(); at += 4) {
        const size_t left = flat.size() - at;
        // An incomplete last group is checked like the others, then left out.
        EqStoredFilter filter;
        filter.type = textAt(flat[at], "a filter type");
        if (left > 1) filter.freq = numberAt(flat[at + 1]);
        if (left > 2) filter.gain = numberAt(flat[at + 2]);
        if (left > 3) filter.q = numberAt(flat[at + 3]);
        if (left >= 4) raw.filters.append(filter);
    }
    return raw;
}

// Expects a lower-case character, as eqFold supplies. An empty result drops the character, and one
// may become two, as “ß” gives “ss”.
QString foldedChar(char32_t c) {
    switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': return QStringLiteral("a");
    case U'æ': return QStringLiteral("ae");
    case U'ç': return QStringLiteral("c");
    case U'è': case U'é': case U'ê': case U'ë': return QStringLiteral("e");
    case U'ì': case U'í': case U'î': case U'ï': return QStringLiteral("i");
    case U'ñ': return QStringLiteral("n");
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø': return QStringLiteral("o");
    case U'ß': return QStringLiteral("ss");
    case U'ù': case U'ú': case U'û': case U'ü': return QStringLiteral("u");
    case U'ý': case U'ÿ': return QStringLiteral("y");
    default: break;
    }
    if (QChar::isLetterOrNumber(c)) return QString::fromUcs4(&c, 1);
    return {};
}

// Gives the offsets in the folded name, not in the name itself, where a word begins. “Foo HD 600”
// folds to “foohd600” and gives 0, 3 and 5. Lengths are added after folding, so “æ” counts as two
// places.
QList<qsizetype> wordStartsOf(const QString& name) {
    QList<qsizetype> starts;
    qsizetype length = 0;
    bool afterNothing = true;
    for (char32_t c : name.toUcs4()) {
        const QString folded = eqFold(QString::fromUcs4(&c, 1));
        if (!folded.isEmpty() && afterNothing) starts.append(length);
        afterNothing = folded.isEmpty();
        length += folded.size();
    }
    return starts;
}

} // namespace

QString eqFold(const QString& text) {
    QString out;
    for (char32_t c : text.toLower().toUcs4()) out += foldedChar(c);
    return out;
}

QString EqMeasurement::formLabel() const {
    if (form == QLatin1String("over-ear")) return QStringLiteral("Over-ear");
    if (form == QLatin1String("in-ear")) return QStringLiteral("In-ear");
    if (form == QLatin1String("earbud")) return QStringLiteral("Earbud");
    return form;
}

QList<EqBand> EqMeasurement::bands() const {
    QList<EqBand> out;
    for (const EqStoredFilter& filter : filters) {
        // Written as a negated test so that NaN is skipped along with zero and negative
        // frequencies.
        if (!(filter.freq > 0)) continue;
        if (std::optional<EqBand> band = eqFileBand(filter.type.toUpper(), filter.gain, filter.q, filter.freq))
            out.append(*band);
    }
    return out;
}

const EqMeasurement* EqHeadphone::measurementOf(const EqCorrection& correction) const {
    if (correction.model != name) return nullptr;
    for (const EqMeasurement& measurement : measurements)
        if (autoEqMark + measurement.source == correction.source) return &measurement;
    return nullptr;
}

EqCorrection EqHeadphone::correction(const EqMeasurement& measurement) const {
    const QList<EqBand> bands = measurement.bands();
    return EqCorrection{name, autoEqMark + measurement.source, bands, true, bands};
}

QString EqHeadphones::assetPath() { return QStringLiteral(":/assets/eq/headphones.json.gz"); }

QCoro::Task<std::shared_ptr<const EqHeadphones>> EqHeadphones::load(QString path) {
    struct Outcome {
        std::shared_ptr<const EqHeadphones> database;
        QString failure;
    };
    // Keyed by path and kept for the life of the process, so a finished load keeps its database
    // alive. The map has no lock; the worker's lambda uses its own copy of path and does not touch
    // the map.
    static QHash<QString, QFuture<Outcome>> loads; // UI thread only
    if (!loads.contains(path)) {
        loads.insert(path, ks::runOnNewThread<Outcome>([path] {
            Outcome outcome;
            try {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) unreadable(file.errorString());
                outcome.database = std::make_shared<const EqHeadphones>(parse(file.readAll()));
            } catch (const std::exception& failure) {
                outcome.failure = ks::messageOf(failure);
            }
            return outcome;
        }));
    }
    // A copy of the future is awaited, because another caller may change the map while this
    // coroutine is suspended.
    const QFuture<Outcome> pending = loads.value(path);
    const Outcome outcome = co_await pending;
    if (!outcome.database) {
        // Only the load that failed is forgotten, not a newer one started meanwhile.
        if (const auto found = loads.constFind(path); found != loads.constEnd() && found->isFinished() &&
                                                      !found->result().database)
            loads.remove(path);
        throw ks::Error(outcome.failure);
    }
    co_return outcome.database;
}

EqHeadphones EqHeadphones::parse(const QByteArray& gzipped) {
    const QByteArray bytes = gunzip(gzipped);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode only returns a proxy; building the QString does the conversion, and until then
    // hasError has nothing to report.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text)
    if (decoder.hasError()) unreadable(QStringLiteral("it is not UTF-8 text"));
    Json root;
    try {
        root = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const std::exception& failure) {
        unreadable(QString::fromUtf8(failure.what()));
    }
    if (!root.is_object()) unreadable(QStringLiteral("it is not a JSON object"));
    if (const auto info = root.find("autoeq"); info != root.end()) {
        if (!info->is_object()) unreadable(QStringLiteral("“autoeq” is not an object"));
        if (const auto date = info->find("date"); date != info->end() && !date->is_string())
            unreadable(QStringLiteral("the date is not a text"));
    }
    const auto list = root.find("headphones");
    if (list == root.end() || !list->is_array()) unreadable(QStringLiteral("it has no list of headphones"));

    EqHeadphones database;
    for (const Json& entry : *list) {
        if (!entry.is_array() || entry.size() != 2 || !entry[1].is_array())
            unreadable(QStringLiteral("a headphone entry is not a name and a list of measurements"));
        EqHeadphone model;
        model.name = textAt(entry[0], "a model name");
        QList<Raw> raws;
        for (const Json& item : entry[1]) raws.append(measurementFrom(item));
        for (const Raw& raw : raws) {
            // Counts the measurements of this model with the same source, itself included, so 1
            // means unique. Two from “Lab”, one on rig “X” and one in-ear without a rig, become
            // “Lab on X” and “Lab, in-ear”.
            const auto sharing = std::count_if(raws.begin(), raws.end(), [&](const Raw& other) { return other.source == raw.source; });
            EqMeasurement measurement;
            measurement.form = raw.form;
            measurement.filters = raw.filters;
            if (sharing == 1) measurement.source = raw.source;
            else if (raw.rig) measurement.source = raw.source + QStringLiteral(" on ") + *raw.rig;
            else measurement.source = raw.source + QStringLiteral(", ") + raw.form;
            model.measurements.append(measurement);
        }
        // The three lists grow together, so one index means one model in each. The move comes
        // last, because the two lines before it still read the name.
        database.folded_.append(eqFold(model.name));
        database.wordStarts_.append(wordStartsOf(model.name));
        database.models_.append(std::move(model));
    }
    return database;
}

QList<const EqHeadphone*> EqHeadphones::search(const QString& query) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList terms;
    // Terms are folded like the names, so “é” finds “e”. A piece made only of punctuation folds to
    // nothing and is skipped; if no term is left, every model is returned in database order.
    for (const QString& piece : query.split(blanks, Qt::SkipEmptyParts))
        if (QString term = eqFold(piece); !term.isEmpty()) terms << term;
    QList<const EqHeadphone*> found;
    if (terms.isEmpty()) {
        for (const EqHeadphone& model : models_) found.append(&model);
        return found;
    }
    struct Match {
        int rank;
        qsizetype length;
        qsizetype order;
    };
    std::vector<Match> matches;
    const QString joined = terms.join(QString());
    for (qsizetype i = 0; i < models_.size(); ++i) {
        const QString& name = folded_[i];
        if (!std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return name.contains(term); })) continue;
        // Lower ranks come first: 0 if the folded name starts with all terms run together, 1 if
        // the first term starts at some word, 2 otherwise. For “hd 6”, “HD 650 Foo” gets 0 and
        // “Foo HD 600” gets 1, as “hd” starts at offset 3.
        int rank = 2;
        if (name.startsWith(joined)) rank = 0;
        else if (std::any_of(wordStarts_[i].begin(), wordStarts_[i].end(),
                             [&](qsizetype start) { return QStringView(name).mid(start).startsWith(terms.first()); }))
            rank = 1;
        matches.push_back({rank, name.size(), i});
    }
    // Within a rank shorter names win, then database order. That last key fixes the result, as
    // std::sort may reorder equal items.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return std::tie(a.rank, a.length, a.order) < std::tie(b.rank, b.length, b.order);
    });
    for (const Match& match : matches) found.append(&models_[match.order]);
    return found;
}

// The first model with the correction's name decides: if it has no such measurement, the answer is
// none.
const EqHeadphone* EqHeadphones::of(const EqCorrection& correction) const {
    if (!correction.source.startsWith(autoEqMark)) return nullptr;
    for (const EqHeadphone& model : models_)
        if (model.name == correction.model) return model.measurementOf(correction) ? &model : nullptr;
    return nullptr;
}

} // namespace app

/*
 * Finds out whether this build's FFmpeg filters accept the options the equalizer wants to give
 * them, and words each refusal as a sentence. For the dynamic filter it tries sample option sets
 * of the newer form, then of the older one, and keeps the outcome for the rest of the run. whyNot
 * instead checks one concrete filter at each call.
 */
#include "app/eq/eq_filter_support.h"

#include "aulo_mevik/filter_options.h"

#include <cstring>

namespace app {
namespace {

using Reason = aulo::FilterRefusal::Reason;

// The consequence is a clause that continues after "so", without a full stop. A single arg call
// fills all the places at once, so a percent sign inside an option's value is not taken for
// another place.
QString sentenceOf(const aulo::FilterRefusal& refusal, const QString& filter, const QString& consequence) {
    switch (refusal.reason) {
    case Reason::noFilter: return QStringLiteral("This build has no “%1” filter, so %2.").arg(filter, consequence);
    case Reason::noOption:
        return QStringLiteral("This build’s “%1” filter has no option “%2”, so %3.").arg(filter, refusal.option, consequence);
    case Reason::badValue:
        return QStringLiteral("This build’s “%1” filter does not take %2=%3, so %4.")
            .arg(filter, refusal.option, refusal.value, consequence);
    }
    return {};
}

// The lowest and highest of each value a band can give: threshold, frequency, Q, range, attack
// and release.
const char* const bandLimits[2][6] = {
    {"0.001", "20", "0.1", "1", "0.5", "10"},
    {"100", "20000", "18", "12", "500", "2000"},
};

using Limits = const char* const[6];

// The options both forms take alike: threshold, frequencies and Qs at one end of a band's values.
EqOptions detectionOptions(const Limits& limits) {
    return {{"threshold", QLatin1String(limits[0])}, {"dfrequency", QLatin1String(limits[1])},
            {"tfrequency", QLatin1String(limits[1])}, {"dqfactor", QLatin1String(limits[2])},
            {"tqfactor", QLatin1String(limits[2])}};
}

// The dynamic filter as the chain gives it in the newer form, over every value its options can take.
std::vector<EqOptions> aboveModeForms() {
    // Three types, two modes and two ends of the limits make 12 forms. Each type is paired with a
    // detector of the same kind as the one EqDynamics::tune builds.
    std::vector<EqOptions> forms;
    const char* const types[][2] = {{"bell", "bandpass"}, {"lowshelf", "lowpass"}, {"highshelf", "highpass"}};
    for (const auto& type : types)
        for (const char* mode : {"boostabove", "cutabove"})
            for (const auto& limits : bandLimits) {
                // A form takes all its values from the same end, so the low one joins threshold
                // 0.001 with attack 0.5 and release 10; mixtures of both ends are not tried.
                EqOptions form = detectionOptions(limits);
                form.insert(form.end(), {{"range", QLatin1String(limits[3])},
                                         {"attack", QLatin1String(limits[4])},
                                         {"release", QLatin1String(limits[5])},
                                         {"mode", QLatin1String(mode)},
                                         {"ratio", "0.5"},
                                         {"auto", "disabled"},
                                         {"tftype", QLatin1String(type[0])},
                                         {"dftype", QLatin1String(type[1])}});
                forms.push_back(std::move(form));
            }
    return forms;
}

// The same in FFmpeg 5.1's form: its attack starts at 1 ms, and each stage is a cut or a boost
// with a ratio of 2 or 4/3.
std::vector<EqOptions> cutBoostForms() {
    // Three types, two modes, two ratios and two ends make 24 forms.
    std::vector<EqOptions> forms;
    for (const char* type : {"bell", "lowshelf", "highshelf"})
        for (const char* mode : {"boost", "cut"})
            for (const char* ratio : {"2", "1.333333"})
                for (const auto& limits : bandLimits) {
                    EqOptions form = detectionOptions(limits);
                    // strcmp compares the characters, where == would compare addresses. Only the
                    // low end's 0.5 is raised to 1; the high end's 500 passes unchanged.
                    form.insert(form.end(), {{"attack", QLatin1String(std::strcmp(limits[4], "0.5") == 0 ? "1" : limits[4])},
                                             {"release", QLatin1String(limits[5])},
                                             {"mode", QLatin1String(mode)},
                                             {"ratio", QLatin1String(ratio)},
                                             {"tftype", QLatin1String(type)}});
                    forms.push_back(std::move(form));
                }
    return forms;
}

const QString dynamicFilter = QStringLiteral("adynamicequalizer");

// Stops at the first refusal, so the order of the forms decides which one is reported. No result
// means that every form was accepted.
std::optional<aulo::FilterRefusal> refusalOfAll(const std::vector<EqOptions>& forms) {
    for (const EqOptions& form : forms)
        if (auto refusal = aulo::filterRefusal(dynamicFilter, form)) return refusal;
    return std::nullopt;
}

// Exactly one of the two is set: a usable form, or the sentence that says why there is none.
struct DynamicProbe {
    std::optional<EqDynamicForm> form;
    std::optional<QString> whyNot;
};

const DynamicProbe& dynamicProbe() {
    // A static local is initialised once, even when several threads arrive together, and lives
    // until the program ends, so the accessors can hand out references into it.
    static const DynamicProbe probe = [] {
        const auto newer = refusalOfAll(aboveModeForms());
        if (!newer) return DynamicProbe{EqDynamicForm::aboveModes, std::nullopt};
        if (!refusalOfAll(cutBoostForms())) return DynamicProbe{EqDynamicForm::cutBoost, std::nullopt};
        // Reached only when both forms are refused, and it reports the newer one's refusal. If
        // that was the value boostabove, the sentence says that the filter does not take
        // mode=boostabove, so a band can’t be dynamic here.
        return DynamicProbe{std::nullopt, sentenceOf(*newer, dynamicFilter, QStringLiteral("a band can\u2019t be dynamic here"))};
    }();
    return probe;
}

} // namespace

const std::optional<EqDynamicForm>& EqFilterSupport::dynamicForm() { return dynamicProbe().form; }

const std::optional<QString>& EqFilterSupport::whyNoDynamicFilter() { return dynamicProbe().whyNot; }

std::optional<QString> EqFilterSupport::whyNot(const EqFilter& filter) {
    // Fixed and live options are checked together, in a copy, because a value that can change
    // later must also be valid when the filter is built.
    EqOptions options = filter.fixed;
    options.insert(options.end(), filter.live.begin(), filter.live.end());
    if (const auto refusal = aulo::filterRefusal(filter.filter, options))
        return sentenceOf(*refusal, filter.filter, QStringLiteral("the equalizer can’t use it"));
    return std::nullopt;
}

} // namespace app

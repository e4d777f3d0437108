#include "app/eq/eq_filter_support.h"

#include "aulo_mevik/filter_options.h"

namespace app {
namespace {

using Reason = aulo::FilterRefusal::Reason;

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

// The dynamic filter as the chain gives it, over every value its options can take.
std::vector<EqOptions> dynamicFilterForms() {
    std::vector<EqOptions> forms;
    const char* const types[][2] = {{"bell", "bandpass"}, {"lowshelf", "lowpass"}, {"highshelf", "highpass"}};
    const char* const modes[] = {"boostabove", "cutabove"};
    // The lowest and highest of each value a band can give.
    const char* const ranges[][6] = {
        {"0.001", "20", "0.1", "1", "0.5", "10"},
        {"100", "20000", "18", "12", "500", "2000"},
    };
    for (const auto& type : types)
        for (const char* mode : modes)
            for (const auto& range : ranges)
                forms.push_back({
                    {"threshold", QLatin1String(range[0])},
                    {"dfrequency", QLatin1String(range[1])},
                    {"tfrequency", QLatin1String(range[1])},
                    {"dqfactor", QLatin1String(range[2])},
                    {"tqfactor", QLatin1String(range[2])},
                    {"range", QLatin1String(range[3])},
                    {"attack", QLatin1String(range[4])},
                    {"release", QLatin1String(range[5])},
                    {"mode", QLatin1String(mode)},
                    {"ratio", "0.5"},
                    {"auto", "disabled"},
                    {"tftype", QLatin1String(type[0])},
                    {"dftype", QLatin1String(type[1])},
                });
    return forms;
}

} // namespace

const std::optional<QString>& EqFilterSupport::whyNoDynamicFilter() {
    static const std::optional<QString> reason = []() -> std::optional<QString> {
        const QString filter = QStringLiteral("adynamicequalizer");
        for (const EqOptions& form : dynamicFilterForms())
            if (const auto refusal = aulo::filterRefusal(filter, form))
                return sentenceOf(*refusal, filter, QStringLiteral("a band can’t be dynamic here"));
        return std::nullopt;
    }();
    return reason;
}

std::optional<QString> EqFilterSupport::whyNot(const EqFilter& filter) {
    EqOptions options = filter.fixed;
    options.insert(options.end(), filter.live.begin(), filter.live.end());
    if (const auto refusal = aulo::filterRefusal(filter.filter, options))
        return sentenceOf(*refusal, filter.filter, QStringLiteral("the equalizer can’t use it"));
    return std::nullopt;
}

} // namespace app

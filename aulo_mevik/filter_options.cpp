/*
 * Checks a filter's name and options against the linked libavfilter without running any audio, and
 * returns the first refusal found. All option names are checked before the first value is tried,
 * so an unknown option is reported ahead of a bad value.
 */
#include "aulo_mevik/filter_options.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/opt.h>
}

namespace aulo {

std::optional<FilterRefusal> filterRefusal(const QString& filter, const std::vector<std::pair<QString, QString>>& options) {
    const AVFilter* kind = avfilter_get_by_name(filter.toUtf8().constData());
    if (!kind) return FilterRefusal{FilterRefusal::Reason::noFilter, {}, {}};
    for (const auto& [name, value] : options) {
        const QByteArray option = name.toUtf8();
        // A filter without priv_class has no options of its own, so any name is refused. The
        // fake-object flag allows the search with only the class, before a filter instance exists.
        if (!kind->priv_class ||
            !av_opt_find(const_cast<AVClass**>(&kind->priv_class), option.constData(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
            return FilterRefusal{FilterRefusal::Reason::noOption, name, value};
    }
    AVFilterGraph* graph = avfilter_graph_alloc();
    if (!graph) throw std::bad_alloc();
    AVFilterContext* context = avfilter_graph_alloc_filter(graph, kind, "check");
    std::optional<FilterRefusal> refusal;
    if (!context) {
        refusal = FilterRefusal{FilterRefusal::Reason::noFilter, {}, {}};
    } else {
        for (const auto& [name, value] : options) {
            // Setting the option on a throwaway context makes the library parse it and check its
            // range; the filter itself is never initialised.
            if (av_opt_set(context->priv, name.toUtf8().constData(), value.toUtf8().constData(), 0) < 0) {
                refusal = FilterRefusal{FilterRefusal::Reason::badValue, name, value};
                break;
            }
        }
    }
    avfilter_graph_free(&graph);
    return refusal;
}

} // namespace aulo

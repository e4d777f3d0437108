/*
 * Turns the genre lists of albums into a clustered graph with positions in space. build() counts
 * genres under a normalised key, picks the nodes, sums how often they occur together into links
 * and derives the neighbour lists. cluster() then reads those lists and writes each node's
 * cluster, which layout() needs along with the links, so the three must run in this order. Hash
 * containers serve only for lookups; whatever is walked has a fixed order and sorts break their
 * ties, which keeps the result repeatable.
 */
#include "ks_core/genre_graph.h"

#include "ks_core/base/case_folding.h"

#include <QCoroFuture>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace ks {
namespace {

// The layout visits every pair of nodes in each iteration: 150 nodes make 11175 pairs.
constexpr int maxNodes = 150;
constexpr int fewKeys = 40;     // up to this many genres, a genre on one album is enough to be shown
constexpr double minLinkTotal = 0.5;
constexpr int degreeCap = 5;
constexpr int maxPasses = 30;
// Sums of the same weights taken in another order can differ in their last bits; scores closer
// than this count as equal.
constexpr double scoreTolerance = 1e-9;
constexpr int layoutIterations = 360;
constexpr double goldenAngle = 2.399963229728653;
// Above any cluster number, so genres without links sort behind all clusters.
constexpr int unclusteredRank = 1048576;

QString withoutNonAlphanumerics(QString text) {
    thread_local const QRegularExpression nonAlphanumeric(QStringLiteral("[^\\p{L}\\p{N}]"));
    return text.remove(nonAlphanumeric);
}

// Packs a pair into one number: 3 and 17 become 300017, and dividing by 100000 gives both back.
// This holds while node indexes stay below 100000; the lower index must come first, or one pair
// would get two ids.
qint64 pairId(int low, int high) { return qint64(low) * 100000 + high; }

struct FormCount {
    QString form;
    int uses = 0;
};

struct KeyCount {
    QString key;
    int albums = 0;
    QList<FormCount> forms; // in order of first use
};

// The set answers membership quickly, while the list keeps an order that can be walked repeatably,
// which a QSet does not offer.
struct ArtistKeys {
    QList<int> keys; // key indexes, in order of joining
    QSet<int> has;
};

// Adds `gain` to every unordered pair of the nodes, into totals keyed by pair id.
void addPairs(const QList<int>& nodes, double gain, std::map<qint64, double>& totals) {
    for (qsizetype i = 0; i < nodes.size(); ++i)
        for (qsizetype j = i + 1; j < nodes.size(); ++j)
            totals[pairId(std::min(nodes[i], nodes[j]), std::max(nodes[i], nodes[j]))] += gain;
}

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

} // namespace

QString GenreGraph::genreKey(const QString& name) {
    // "&" has to be spelled out before the stripping, which would drop it: "R&B" and "R and B"
    // both become "randb".
    return withoutNonAlphanumerics(caseFolded(name).replace(QLatin1Char('&'), QLatin1String("and")));
}

std::optional<QString> GenreGraph::artistKey(const QString& name) {
    static const std::array<QLatin1StringView, 6> variousArtists{
        QLatin1StringView("variousartists"),          QLatin1StringView("various"),
        QLatin1StringView("va"),                      QLatin1StringView("verschiedeneinterpreten"),
        QLatin1StringView("artistesvaries"),          QLatin1StringView("artistasvarios")};
    // Normalised before the comparison, so "V.A." is recognised as "va".
    QString key = withoutNonAlphanumerics(caseFolded(name));
    if (key.isEmpty()) return std::nullopt;
    for (const auto various : variousArtists)
        if (key == various) return std::nullopt;
    return key;
}

int GenreGraph::clusterCount() const {
    int largest = -1;
    for (const GenreNode& node : nodes_) largest = std::max(largest, node.cluster);
    return largest + 1;
}

GenreGraph GenreGraph::build(const QList<GenreAlbum>& albums) {
    // Counting.
    QList<KeyCount> keys;
    QHash<QString, int> keyIndex;
    // Remembers the key of each trimmed spelling, so folding and the regular expression run once
    // per spelling rather than once per album.
    QHash<QString, QString> keyOfText;
    QList<QList<int>> albumKeys;
    albumKeys.reserve(albums.size());
    QList<ArtistKeys> artists;
    QHash<QString, int> artistIndex;
    for (const GenreAlbum& album : albums) {
        QList<int> distinct;
        for (const QString& genre : album.genres) {
            const QString text = genre.trimmed();
            auto known = keyOfText.constFind(text);
            if (known == keyOfText.constEnd()) known = keyOfText.insert(text, genreKey(text));
            const QString& key = *known;
            // A name of blanks or punctuation alone leaves no key and is not counted, not even as
            // hidden.
            if (key.isEmpty()) continue;
            auto index = keyIndex.constFind(key);
            if (index == keyIndex.constEnd()) {
                index = keyIndex.insert(key, int(keys.size()));
                keys.append(KeyCount{key, 0, {}});
            }
            // Taken only after the append above, which may move the list's elements.
            KeyCount& count = keys[*index];
            // An album listing both "Rock" and "rock" adds one album to the key, but one use to
            // each of the two forms.
            if (!distinct.contains(*index)) {
                distinct.append(*index);
                ++count.albums;
            }
            auto form = std::find_if(count.forms.begin(), count.forms.end(),
                                     [&](const FormCount& seen) { return seen.form == text; });
            if (form == count.forms.end())
                count.forms.append(FormCount{text, 1});
            else
                ++form->uses;
        }
        if (album.artist && !distinct.isEmpty()) {
            if (const auto artist = artistKey(*album.artist)) {
                auto index = artistIndex.constFind(*artist);
                if (index == artistIndex.constEnd()) {
                    index = artistIndex.insert(*artist, int(artists.size()));
                    artists.append(ArtistKeys{});
                }
                ArtistKeys& joined = artists[*index];
                // An artist's genres gather over all their albums, so two genres can be related
                // without ever sharing an album.
                for (int key : distinct)
                    if (!joined.has.contains(key)) {
                        joined.has.insert(key);
                        joined.keys.append(key);
                    }
            }
        }
        // Albums without usable genres add an empty list too; albumGenres_ is built from this list
        // and must keep one entry per input album.
        albumKeys.append(std::move(distinct));
    }

    // Choice of genres.
    QList<int> byAlbums(keys.size());
    for (int i = 0; i < int(keys.size()); ++i) byAlbums[i] = i;
    // Keys are unique, so comparing them on equal album counts leaves no ties for std::sort to
    // order as it likes.
    std::sort(byAlbums.begin(), byAlbums.end(), [&](int l, int r) {
        if (keys[l].albums != keys[r].albums) return keys[l].albums > keys[r].albums;
        return keys[l].key < keys[r].key;
    });
    // With 40 genres a single album is enough; from 41 on a genre needs two.
    const int minimumAlbums = keys.size() <= fewKeys ? 1 : 2;
    std::vector<int> nodeOfKey(keys.size(), -1);

    GenreGraph graph;
    for (int key : byAlbums) {
        // The order is by falling album count, so once one genre has too few, all after it have
        // too few as well.
        if (graph.nodes_.size() == maxNodes || keys[key].albums < minimumAlbums) break;
        nodeOfKey[key] = int(graph.nodes_.size());
        QList<FormCount> forms = keys[key].forms;
        std::sort(forms.begin(), forms.end(), [](const FormCount& l, const FormCount& r) {
            if (l.uses != r.uses) return l.uses > r.uses;
            return l.form < r.form;
        });
        GenreNode node;
        node.key = keys[key].key;
        for (const FormCount& form : forms) node.forms.append(form.form);
        // There is at least one form, because a key is entered together with the text it came
        // from.
        node.name = node.forms.first();
        node.albums = keys[key].albums;
        node.artists = int(std::count_if(artists.begin(), artists.end(),
                                         [&](const ArtistKeys& artist) { return artist.has.contains(key); }));
        graph.nodes_.append(std::move(node));
    }
    graph.hiddenGenres_ = int(keys.size() - graph.nodes_.size());

    auto shownNodes = [&](const QList<int>& keyIndexes) {
        QList<int> shown;
        for (int key : keyIndexes)
            if (nodeOfKey[key] >= 0) shown.append(nodeOfKey[key]);
        return shown;
    };

    // Co-occurrence on albums, then with the same artists; the order of the sums is fixed.
    std::map<qint64, double> totals;
    for (const QList<int>& keysOfAlbum : albumKeys) {
        const QList<int> shown = shownNodes(keysOfAlbum);
        const auto n = shown.size();
        // From three genres on, each genre gains 2 in total however long the album's list is: with
        // five genres, four pairs of 0.5 each. A pair on its own gets 1, where the formula would
        // give 2. This keeps albums with long genre lists from dominating.
        if (n >= 2) addPairs(shown, n <= 3 ? 1.0 : 2.0 / double(n - 1), totals);
    }
    for (const ArtistKeys& artist : artists) {
        const QList<int> shown = shownNodes(artist.keys);
        const auto n = shown.size();
        // Each genre gains 0.6 in total per artist. An artist with two genres gives their pair
        // 0.6, enough for a link; with three genres a pair gets 0.3, so it takes a second such
        // artist or a shared album.
        if (n >= 2) addPairs(shown, 0.6 / double(n - 1), totals);
    }

    // Links, strongest first, then the degree cap.
    struct Candidate {
        GenreLink link;
        qint64 id;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, total] : totals) {
        if (total < minLinkTotal) continue;
        const int a = int(id / 100000);
        const int b = int(id % 100000);
        // Divides by the geometric mean of the album counts, so that common genres are not linked
        // strongly just for being common: a total of 4 between genres with 4 and 16 albums gives 4
        // / 8 = 0.5. The result can exceed 1, as artists add to the total: two genres on one album
        // by one artist reach 1.6.
        const double weight = total / std::sqrt(double(graph.nodes_[a].albums) * double(graph.nodes_[b].albums));
        candidates.push_back({GenreLink{a, b, weight}, id});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
        if (l.link.weight != r.link.weight) return l.link.weight > r.link.weight;
        return l.id < r.id;
    });
    std::vector<int> degree(graph.nodes_.size(), 0);
    for (const Candidate& candidate : candidates) {
        const GenreLink& link = candidate.link;
        // A link is dropped only when both ends are full. A genre with few links can therefore
        // still join a full one, whose degree may then pass the cap.
        if (degree[link.a] >= degreeCap && degree[link.b] >= degreeCap) continue;
        ++degree[link.a];
        ++degree[link.b];
        graph.links_.append(link);
    }

    for (const QList<int>& keysOfAlbum : albumKeys) {
        QList<int> shown = shownNodes(keysOfAlbum);
        std::sort(shown.begin(), shown.end());
        graph.albumGenres_.append(std::move(shown));
    }

    graph.neighbours_.resize(graph.nodes_.size());
    for (const GenreLink& link : graph.links_) {
        graph.neighbours_[link.a].append(GenreNeighbour{link.b, link.weight});
        graph.neighbours_[link.b].append(GenreNeighbour{link.a, link.weight});
    }
    // cluster() relies on the first entry being the strongest link.
    for (auto& list : graph.neighbours_)
        std::stable_sort(list.begin(), list.end(),
                         [](const GenreNeighbour& l, const GenreNeighbour& r) { return l.weight > r.weight; });

    graph.cluster();
    graph.layout();
    return graph;
}

QCoro::Task<GenreGraph> GenreGraph::buildInBackground(QList<GenreAlbum> albums) {
    // The closure owns the list, so the worker does not depend on anything the caller keeps alive.
    QFuture<GenreGraph> built = QtConcurrent::run([albums = std::move(albums)] { return build(albums); });
    co_return co_await built;
}

// Label propagation over the neighbour index.
void GenreGraph::cluster() {
    const int n = int(nodes_.size());
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = i;

    struct Score {
        int label;
        double score;
    };
    std::vector<Score> scores;
    // The bound ends the loop even if labels should keep changing.
    for (int pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        for (int node = 0; node < n; ++node) {
            const auto& neighbours = neighbours_[node];
            if (neighbours.isEmpty()) continue;
            scores.clear();
            // A node's own label starts with a fifth of its strongest link, which makes it
            // slightly reluctant to change. With links of 0.5 and 0.3 to two different labels, its
            // own has 0.1 and the 0.5 wins.
            scores.push_back({label[node], 0.2 * neighbours.first().weight});
            for (const GenreNeighbour& neighbour : neighbours) {
                // Labels changed earlier in the same pass already count. Two nodes linked only to
                // each other thus settle at once: the first takes the second's label and the
                // second keeps it, instead of both swapping for ever.
                const int theirs = label[neighbour.node];
                auto entry = std::find_if(scores.begin(), scores.end(), [&](const Score& s) { return s.label == theirs; });
                if (entry == scores.end())
                    scores.push_back({theirs, neighbour.weight});
                else
                    entry->score += neighbour.weight;
            }
            Score best = scores.front();
            for (const Score& candidate : scores) {
                const bool higher = candidate.score > best.score + scoreTolerance;
                // On equal scores the smaller label wins, whatever the order of the neighbours.
                const bool tiedAndSmaller =
                    std::abs(candidate.score - best.score) <= scoreTolerance && candidate.label < best.label;
                if (higher || tiedAndSmaller) best = candidate;
            }
            if (best.label != label[node]) {
                label[node] = best.label;
                changed = true;
            }
        }
        if (!changed) break;
    }

    // Clusters ranked by their total album count, then by label.
    std::map<int, qint64> sizeOfLabel;
    // An album counts once for each of its genres in the cluster, so this sum can exceed the
    // number of albums.
    for (int node = 0; node < n; ++node)
        if (!neighbours_[node].isEmpty()) sizeOfLabel[label[node]] += nodes_[node].albums;
    std::vector<std::pair<int, qint64>> ranked(sizeOfLabel.begin(), sizeOfLabel.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& l, const auto& r) {
        if (l.second != r.second) return l.second > r.second;
        return l.first < r.first;
    });
    std::map<int, int> rankOfLabel;
    // Labels are node indexes with gaps; ranks run from 0 without any. Label 7 with 80 albums and
    // label 3 with 50 become clusters 0 and 1.
    for (int rank = 0; rank < int(ranked.size()); ++rank) rankOfLabel[ranked[rank].first] = rank;
    for (int node = 0; node < n; ++node)
        nodes_[node].cluster = neighbours_[node].isEmpty() ? -1 : rankOfLabel[label[node]];
}

// A force simulation in three dimensions, started on a Fibonacci sphere ordered by cluster.
void GenreGraph::layout() {
    const int n = int(nodes_.size());
    if (n == 0) return;

    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    auto rankOf = [&](int node) { return nodes_[node].cluster < 0 ? unclusteredRank : nodes_[node].cluster; };
    std::sort(order.begin(), order.end(), [&](int l, int r) {
        if (rankOf(l) != rankOf(r)) return rankOf(l) < rankOf(r);
        return l < r;
    });
    std::vector<Vec3> pos(n);
    for (int i = 0; i < n; ++i) {
        // Heights are evenly spaced and half a step off the poles: four nodes start at 0.75, 0.25,
        // -0.25 and -0.75. Since the order is by cluster, members of one cluster start in
        // neighbouring bands.
        const double y = n == 1 ? 0.0 : 1.0 - (i + 0.5) * 2.0 / n;
        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double theta = i * goldenAngle;
        pos[order[i]] = Vec3{std::cos(theta) * r, y, std::sin(theta) * r};
    }

    const int clusters = clusterCount();
    // Weakens as the graph grows, to hold its overall size in check: 0.024 for 15 nodes, 0.012 for
    // 60. Below eight nodes it stays at the value for eight.
    const double repulsion = std::sqrt(60.0 / std::max(n, 8)) * 0.012;
    std::vector<Vec3> force(n);
    std::vector<Vec3> clusterMean(std::max(clusters, 0));
    std::vector<int> clusterSize(std::max(clusters, 0));
    for (int iteration = 0; iteration < layoutIterations; ++iteration) {
        // A pull towards the origin that grows with distance; as an assignment it also clears the
        // forces of the previous iteration.
        for (int j = 0; j < n; ++j) force[j] = Vec3{-0.06 * pos[j].x, -0.06 * pos[j].y, -0.06 * pos[j].z};

        for (int j = 0; j < n; ++j) {
            for (int k = j + 1; k < n; ++k) {
                const double dx = pos[j].x - pos[k].x;
                const double dy = pos[j].y - pos[k].y;
                const double dz = pos[j].z - pos[k].z;
                // The added constant keeps the divisor above zero when two nodes coincide, and
                // limits the push between very close ones.
                const double s = dx * dx + dy * dy + dz * dz + 0.0025;
                const double f = repulsion / (s * std::sqrt(s));
                force[j].x += dx * f;
                force[j].y += dy * f;
                force[j].z += dz * f;
                force[k].x -= dx * f;
                force[k].y -= dy * f;
                force[k].z -= dz * f;
            }
        }

        if (clusters > 1) {
            std::fill(clusterMean.begin(), clusterMean.end(), Vec3{});
            std::fill(clusterSize.begin(), clusterSize.end(), 0);
            for (int j = 0; j < n; ++j) {
                const int c = nodes_[j].cluster;
                if (c < 0) continue;
                clusterMean[c].x += pos[j].x;
                clusterMean[c].y += pos[j].y;
                clusterMean[c].z += pos[j].z;
                ++clusterSize[c];
            }
            for (int c = 0; c < clusters; ++c) {
                if (clusterSize[c] == 0) continue;
                clusterMean[c].x /= clusterSize[c];
                clusterMean[c].y /= clusterSize[c];
                clusterMean[c].z /= clusterSize[c];
            }
            for (int j = 0; j < n; ++j) {
                const int c = nodes_[j].cluster;
                // A lone member is its own mean, so there is nothing to pull it towards.
                if (c < 0 || clusterSize[c] < 2) continue;
                force[j].x += (clusterMean[c].x - pos[j].x) * 0.05;
                force[j].y += (clusterMean[c].y - pos[j].y) * 0.05;
                force[j].z += (clusterMean[c].z - pos[j].z) * 0.05;
            }
        }

        for (const GenreLink& link : links_) {
            const double h = std::min(link.weight, 1.0);
            const double dx = pos[link.b].x - pos[link.a].x;
            const double dy = pos[link.b].y - pos[link.a].y;
            const double dz = pos[link.b].z - pos[link.a].z;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz) + 1e-6;
            // A spring whose rest length and stiffness depend on the weight: at 1 it rests at 0.18
            // with factor 1, at 0.5 at 0.30 with factor 0.625. A positive k draws the ends
            // together, a negative one pushes them apart. Without the cap on h, heavy links would
            // get ever shorter and finally negative rest lengths.
            const double k = (0.75 * h + 0.25) * (length - (0.42 - 0.24 * h)) / length;
            force[link.a].x += dx * k;
            force[link.a].y += dy * k;
            force[link.a].z += dz * k;
            force[link.b].x -= dx * k;
            force[link.b].y -= dy * k;
            force[link.b].z -= dz * k;
        }

        // The longest allowed step shrinks from 0.042 to just over 0.002, halfway through being
        // 0.022, so nodes move freely at first and settle at the end.
        const double limit = (1.0 - iteration / double(layoutIterations)) * 0.04 + 0.002;
        for (int j = 0; j < n; ++j) {
            const Vec3& f = force[j];
            const double length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
            // Shortens long steps without turning them. Nodes move only after all forces are
            // summed, so each force sees the same positions.
            const double scale = length > limit ? limit / length : 1.0;
            pos[j].x += f.x * scale;
            pos[j].y += f.y * scale;
            pos[j].z += f.z * scale;
        }
    }

    Vec3 mean;
    for (const Vec3& p : pos) {
        mean.x += p.x;
        mean.y += p.y;
        mean.z += p.z;
    }
    mean = Vec3{mean.x / n, mean.y / n, mean.z / n};
    std::vector<double> distances(n);
    for (int j = 0; j < n; ++j) {
        pos[j] = Vec3{pos[j].x - mean.x, pos[j].y - mean.y, pos[j].z - mean.z};
        distances[j] = std::sqrt(pos[j].x * pos[j].x + pos[j].y * pos[j].y + pos[j].z * pos[j].z);
    }
    std::sort(distances.begin(), distances.end());
    // The distance at the 90% mark becomes 1 and outliers land beyond it: with 150 nodes that is
    // index 134 of the sorted distances. A single node sits at the origin after centring, so it is
    // not scaled, and the lower bound covers nodes that all coincide.
    const double scale = n == 1 ? 1.0 : 1.0 / std::max(distances[std::size_t(std::llround((n - 1) * 0.9))], 1e-6);
    for (int j = 0; j < n; ++j) {
        nodes_[j].x = pos[j].x * scale;
        nodes_[j].y = pos[j].y * scale;
        nodes_[j].z = pos[j].z * scale;
    }
}

} // namespace ks

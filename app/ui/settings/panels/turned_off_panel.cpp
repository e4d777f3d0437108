/*
 * Lists the turned-off items for QML and turns one on again by its place in that list. items() and
 * turnOn() each sort a fresh copy of the store's items with the same function, so an index means
 * the same item in both while the store is unchanged. Nothing is cached: the store's signal is
 * passed on, and readers fetch the list again.
 */
#include "app/ui/settings/panels/turned_off_panel.h"

#include "app/start/store_tree.h"

#include <QVariantMap>

#include <algorithm>

namespace app {

namespace {

// The rank alone decides the order of the kinds; a value outside the named ones sorts last.
int kindRank(ks::ItemKind kind) {
    switch (kind) {
    case ks::ItemKind::artist: return 0;
    case ks::ItemKind::album: return 1;
    case ks::ItemKind::track: return 2;
    }
    return 3;
}

QString kindWord(ks::ItemKind kind) {
    switch (kind) {
    case ks::ItemKind::artist: return QStringLiteral("Artist");
    case ks::ItemKind::album: return QStringLiteral("Album");
    case ks::ItemKind::track: return QStringLiteral("Track");
    }
    return {};
}

QString kindIcon(ks::ItemKind kind) {
    switch (kind) {
    case ks::ItemKind::artist: return QStringLiteral("person");
    case ks::ItemKind::album: return QStringLiteral("disc");
    case ks::ItemKind::track: return QStringLiteral("music");
    }
    return {};
}

} // namespace

QList<OffItem> sortedOffItems(QList<OffItem> items) {
    // Stable, so that names differing only in case, such as "Blue" and "BLUE", keep the store's
    // order and turnOn() finds the same order that items() showed.
    std::stable_sort(items.begin(), items.end(), [](const OffItem& a, const OffItem& b) {
        if (kindRank(a.kind) != kindRank(b.kind)) return kindRank(a.kind) < kindRank(b.kind);
        return a.name.toLower() < b.name.toLower();
    });
    return items;
}

QString offItemLine(const OffItem& item) {
    const QString detail = item.detail.value_or(QString());
    if (detail.isEmpty()) return kindWord(item.kind);
    return kindWord(item.kind) + QStringLiteral(" \u00B7 ") + detail;
}

TurnedOffPanelModel::TurnedOffPanelModel(QObject* parent) : QObject(parent) {}

void TurnedOffPanelModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setStore(tree ? qobject_cast<TurnedOff*>(tree->reach(QStringLiteral("TurnedOff"))) : nullptr);
}

void TurnedOffPanelModel::setStore(TurnedOff* store) {
    if (store == store_) return;
    // Without this, changes of the store being left would still refresh the panel.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) connect(store_, &TurnedOff::changed, this, &TurnedOffPanelModel::changed);
    Q_EMIT changed();
}

QVariantList TurnedOffPanelModel::items() const {
    QVariantList list;
    if (!store_) return list;
    for (const OffItem& item : sortedOffItems(store_->items()))
        list.append(QVariantMap{{QStringLiteral("name"), item.name},
                                {QStringLiteral("line"), offItemLine(item)},
                                {QStringLiteral("icon"), kindIcon(item.kind)}});
    return list;
}

void TurnedOffPanelModel::turnOn(int index) {
    if (!store_) return;
    const QList<OffItem> all = sortedOffItems(store_->items());
    // The index comes from QML and may be older than the list: with three items left, 3 is
    // ignored.
    if (index < 0 || index >= all.size()) return;
    store_->set({all.at(index)}, false);
}

} // namespace app

#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

// The chip of one facet ("Genre" or "Decade") in a page header, over its options and the page's
// pick. Options and picks are keys (a genre's name, a decade's first year as text) with their
// labels. With something picked it shows the first shown pick, "+N" for N more and a clear
// button; with nothing picked and no options it is dimmed and inert, its tip saying why;
// otherwise a tap opens its menu. Picking goes to the page, which shows the new pick here.
class FacetChip : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FacetChipModel)
    QML_UNCREATABLE("Made by the pages")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool picked READ picked NOTIFY changed)
    // The label of the first shown pick ("" with nothing picked).
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // "+2" for three picks, else "".
    Q_PROPERTY(QString count READ count NOTIFY changed)
    // Nothing picked and no options: dimmed, inert, with the tip.
    Q_PROPERTY(bool inert READ inert NOTIFY changed)
    Q_PROPERTY(QString tip READ tip NOTIFY changed)

public:
    static constexpr double maxWidth = 180;
    static constexpr double menuMinWidth = 180;

    struct Option {
        QString key;
        QString label;
        friend bool operator==(const Option&, const Option&) = default;
    };

    // `labelOf` names a picked key that is not among the options; `choose` asks the page for a new pick.
    FacetChip(QString label, std::function<QString(const QString&)> labelOf,
              std::function<void(QSet<QString>)> choose, QObject* parent = nullptr);

    // What the chip shows now; says `changed` only when that differs.
    void show(QList<Option> options, QSet<QString> picked, QString unavailable);

    QString label() const { return label_; }
    bool picked() const { return !picked_.isEmpty(); }
    QString text() const;
    QString count() const;
    bool inert() const { return picked_.isEmpty() && options_.isEmpty(); }
    QString tip() const { return inert() ? unavailable_ : QString(); }
    const QList<Option>& options() const { return options_; }
    // The picks in the options' order, then the picked keys that are no longer among them.
    QStringList shownPicks() const;

    // One line per option (its light lit when picked; choosing it keeps the menu open and turns
    // it over), then, with something picked, a divider and "Clear".
    QList<FxMenuEntry> menuEntries() const;
    Q_INVOKABLE QJSValue menu();
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    void toggle(const QString& key) const;

    QString label_;
    std::function<QString(const QString&)> labelOf_;
    std::function<void(QSet<QString>)> choose_;
    QList<Option> options_;
    QSet<QString> picked_;
    QString unavailable_;
};

} // namespace app

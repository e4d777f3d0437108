#pragma once

#include "app/backends/ksserver/ks_access.h"
#include "app/backends/ksserver/ks_rule_choice.h"
#include "app/ui/settings/ks/ks_screen_clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace app {

class KsServerBackend;

// "Add a rule": a Show or Hide rule on one item the server offers. Typing searches 250 ms after
// the last keystroke; every new search, cleared field and change of kind moves the generation
// on, so that an older answer is never shown. Items that already have a rule cannot be chosen.
class KsRulePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* server READ server WRITE setServer NOTIFY changed)
    // The rules the access holds now, as {show, kind, id, name}.
    Q_PROPERTY(QVariantList rules READ rules WRITE setRules NOTIFY changed)
    Q_PROPERTY(bool show READ show WRITE setShow NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QVariantList kindOptions READ kindOptions CONSTANT)
    Q_PROPERTY(QString showNote READ showNote NOTIFY changed)
    Q_PROPERTY(QString findLabel READ findLabel NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int highlight READ highlight NOTIFY changed)
    Q_PROPERTY(bool showsBox READ showsBox NOTIFY changed)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY changed)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)

public:
    explicit KsRulePickerModel(QObject* parent = nullptr);
    ~KsRulePickerModel() override;

    static constexpr qint64 debounceMs = 250;

    QObject* server() const;
    void setServer(QObject* server);
    void setClock(ks::Clock& clock);
    QVariantList rules() const;
    void setRules(const QVariantList& rules);
    bool show() const { return show_; }
    void setShow(bool show);
    QString kind() const { return wireText(kind_); }
    QVariantList kindOptions() const;
    QString showNote() const;
    QString findLabel() const;
    QString hint() const;
    QString query() const { return query_; }
    bool searching() const { return searching_; }
    QString error() const { return error_.value_or(QString()); }
    int highlight() const { return highlight_; }
    bool showsBox() const;
    QString emptyLine() const;
    // label, detail, before/match/after (the label around the first occurrence of the query),
    // ruled, ruledText, highlighted.
    QVariantList results() const;
    int generation() const { return generation_; }

    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void pickKind(const QString& wire);
    Q_INVOKABLE void move(int step);
    // Enter: chooses the highlighted result when there is one.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void choose(int at);
    Q_INVOKABLE void closed();

    QCoro::Task<void> finding();

Q_SIGNALS:
    void changed();
    // Close with this rule: {show, kind, id, name}.
    void chosen(const QVariantMap& rule);
    // The kind changed: the search field is cleared and takes the focus.
    void fieldCleared();

private:
    const KsAccessRule* ruleFor(const KsRuleChoice& choice) const;

    QPointer<KsServerBackend> server_;
    ks::Clock* clock_ = &ksScreenClock();
    std::unique_ptr<ks::ClockTimer> debounce_;
    QList<KsAccessRule> rules_;
    bool show_ = false;
    KsRuleKind kind_ = KsRuleKind::artist;
    QString query_;
    QList<KsRuleChoice> results_;
    bool searching_ = false;
    std::optional<QString> error_;
    int highlight_ = 0;
    int generation_ = 0;
    bool closed_ = false;
};

} // namespace app

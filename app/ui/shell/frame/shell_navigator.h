#pragma once

#include "app/state/settings_enums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace app {

// The library shell's nested navigator: the pages in the order they were opened, the pages that
// back removed (to bring them back with forward), the section or playlist at the root, and the
// visualizer that back closes first. A page is described by what makes it: `type` (the QML type
// of the page in the Kestrand module), `properties` (given to it when it is made) and `title`
// (what the page's section is called); forward makes a fresh page from that description. The
// QML page stack follows the signals. UI thread only.
class ShellNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library shell makes its navigator.")
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    // The section whose root page is shown; empty while a playlist is the root.
    Q_PROPERTY(QString section READ sectionName NOTIFY changed)
    Q_PROPERTY(QString playlistId READ playlistIdText NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QVariantMap top READ top NOTIFY changed)
    Q_PROPERTY(bool visualizerShown READ visualizerShown WRITE setVisualizerShown NOTIFY changed)

public:
    explicit ShellNavigator(QObject* parent = nullptr);

    // The root page of a section; each call describes a fresh page.
    static QVariantMap rootFor(NavSection section);
    static QVariantMap playlistPage(const QVariantMap& playlist);
    // What a section is called in the sidebar.
    static QString titleOf(NavSection section);

    // The scope the search palette opens with for what is shown: the section's own list, the
    // playlists while a playlist is the root, else everything. `here` is true when the top page
    // is a playlist page, which the palette then searches.
    struct SearchScope {
        QString scope;
        bool here = false;
    };
    SearchScope searchScope() const;
    // The same as {scope, here}.
    Q_INVOKABLE QVariantMap searchScopeMap() const;

    // Called when a section is chosen (not at the start, not for a playlist): the last view.
    std::function<void(NavSection)> onSectionChosen;

    // Shows the section's root page as the only page, without storing the last view.
    void start(NavSection section);

    bool canGoBack() const { return visualizerShown_ || pages_.size() >= 2; }
    bool canGoForward() const { return !forward_.isEmpty(); }
    std::optional<NavSection> section() const { return section_; }
    QString sectionName() const { return section_ ? toString(*section_) : QString(); }
    std::optional<QString> playlistId() const { return playlistId_; }
    QString playlistIdText() const { return playlistId_.value_or(QString()); }
    int depth() const { return int(pages_.size()); }
    const QList<QVariantMap>& pages() const { return pages_; }
    const QList<QVariantMap>& forwardPages() const { return forward_; }
    QVariantMap top() const { return pages_.isEmpty() ? QVariantMap() : pages_.last(); }
    bool visualizerShown() const { return visualizerShown_; }
    void setVisualizerShown(bool shown);

    // Opens a page above the current one; any page opened this way empties the forward list.
    Q_INVOKABLE void push(const QVariantMap& page);
    // Shows the page in place of the top one, without a new history entry (the forward list
    // stays); on an empty stack it opens the page.
    Q_INVOKABLE void replaceTop(const QVariantMap& page);
    // With the visualizer shown, only closes it; otherwise takes the top page off and keeps its
    // description for forward. The root page stays.
    Q_INVOKABLE void back();
    // Opens a fresh page from the last description back kept.
    Q_INVOKABLE void forward();
    // Shows the section's root page anew, dropping every page above it.
    Q_INVOKABLE void select(const QString& section);
    void select(NavSection section);
    // Shows the playlist's page as the root; `playlist` holds at least its "id", and "select" the
    // ids of the tracks to select on it.
    Q_INVOKABLE void openPlaylist(const QVariantMap& playlist);

Q_SIGNALS:
    void changed();
    // What the page stack does: open a page (with no transition when instant), take the top one
    // off, or show a page as the only one.
    void pushRequested(const QVariantMap& page);
    void popRequested();
    void replaceTopRequested(const QVariantMap& page);
    void rootRequested(const QVariantMap& page);

private:
    void replaceRoot(const QVariantMap& page);

    std::optional<NavSection> section_;
    std::optional<QString> playlistId_;
    QList<QVariantMap> pages_;
    QList<QVariantMap> forward_; // the last one returns first
    bool forwarding_ = false;
    bool visualizerShown_ = false;
};

} // namespace app

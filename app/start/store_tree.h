#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace app {

// The one tree through which the screens reach the long-lived objects: 32 entries from the
// outermost in. An observed entry tells its readers to rebuild whenever its object says
// `changed()`; a plain one only makes the object reachable. A given entry holds an object the
// composition root made; a created one makes its object when it is first asked for and
// disposes of it when the tree goes. An entry whose object this version does not have yet
// names the part that will make it and holds nothing.
class StoreTree : public QObject {
    Q_OBJECT

public:
    enum class Watch { observed, plain };

    struct Entry {
        QString type;
        Watch watch = Watch::plain;
        bool created = false;                     // made on first read
        QPointer<QObject> object;                 // a given object, or the one made
        std::function<QObject*()> make;           // for a created entry
        std::unique_ptr<QObject> owned;           // what a created entry made
        QString owner;                            // the part that makes a missing object
    };

    static constexpr int size = 32;
    // The types of the entries, outermost first.
    static const QStringList& types();

    explicit StoreTree(QObject* parent = nullptr);
    ~StoreTree() override;

    // Fills an entry; each is filled once, before the app view reads the tree.
    void give(const QString& type, QObject* object);
    void create(const QString& type, std::function<QObject*()> make);
    void awaitOwner(const QString& type, const QString& owner);

    const Entry& entry(int index) const { return entries_.at(index); }
    int indexOf(const QString& type) const { return int(types().indexOf(type)); }
    // The object of the entry, made now when it is a created one not read before; none when
    // this version does not have it.
    Q_INVOKABLE QObject* reach(const QString& type);
    // The same as that type; none when the entry holds another.
    template <typename T>
    T* reachAs(const char* type) {
        return qobject_cast<T*>(reach(QString::fromLatin1(type)));
    }
    int observedCount() const;

Q_SIGNALS:
    // An observed entry's object changed: its readers rebuild.
    void rebuild(int index, const QString& type);

private Q_SLOTS:
    void noteChanged();

private:
    void watch(int index);

    std::vector<Entry> entries_;
};

} // namespace app

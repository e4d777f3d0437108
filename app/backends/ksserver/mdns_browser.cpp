/*
 * Finds services of one type on the local network by multicast DNS and keeps what it hears in
 * instances_ and addresses_. requery() asks for the type at growing intervals; readFrom() passes
 * datagrams to take(), which updates both tables and then emits lost, found and, through tell(),
 * resolved or updated. A PTR record is enough for an instance to be found, but its host, port and
 * attributes are told only after resolve() has marked it as wanted. sweep() drops instances whose
 * PTR lifetime has run out. Packets and resolve() calls are ignored while the browser is not
 * running.
 */
#include "app/backends/ksserver/mdns_browser.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/cast/google_cast_target.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace app {

namespace {

// Being a ks::Error, it is caught in take(), so a broken packet costs no more than its own unread
// part.
class Malformed : public ks::Error {
public:
    Malformed() : ks::Error(QStringLiteral("The mDNS packet is malformed.")) {}
};

// u16At() and u32At() read through this check too, so an offset past the end throws. The cast
// keeps bytes from 128 up from becoming negative where char is signed.
int byteAt(const QByteArray& packet, int offset) {
    if (offset < 0 || offset >= packet.size()) throw Malformed();
    return static_cast<unsigned char>(packet[offset]);
}

// The high byte comes first, as DNS sends it: 01 2C gives 1 * 256 + 44 = 300.
int u16At(const QByteArray& packet, int offset) { return byteAt(packet, offset) << 8 | byteAt(packet, offset + 1); }

quint32 u32At(const QByteArray& packet, int offset) {
    return static_cast<quint32>(u16At(packet, offset)) << 16 | static_cast<quint32>(u16At(packet, offset + 2));
}

struct Record {
    QStringList name;
    int type = 0;
    quint32 ttl = 0;
    // An offset into the packet instead of a copy, because a name in the data may point back to an
    // earlier place in the packet.
    int data = 0;
    int length = 0;
};

std::vector<Record> recordsOf(const QByteArray& packet) {
    const int questions = u16At(packet, 4);
    // Answer, authority and additional records share one layout and are read as one list, so
    // addresses sent along as additional records count too.
    const int count = u16At(packet, 6) + u16At(packet, 8) + u16At(packet, 10);
    int offset = 12;
    // A question is a name followed by two bytes of type and two of class, hence the 4.
    for (int i = 0; i < questions; ++i) offset = ks::dnsLabels(packet, offset).second + 4;
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        Record record;
        std::tie(record.name, offset) = ks::dnsLabels(packet, offset);
        record.type = u16At(packet, offset);
        record.ttl = u32At(packet, offset + 4);
        record.length = u16At(packet, offset + 8);
        // Ten fixed bytes follow the name: type 2, class 2, ttl 4, length 2. With the name ending
        // at 40, the ttl is at 44, the length at 48 and the data at 50.
        record.data = offset + 10;
        // Tested here for the whole record, so take() can rely on length bytes being there from
        // data on.
        if (record.data + record.length > packet.size()) throw Malformed();
        offset = record.data + record.length;
        records.push_back(std::move(record));
    }
    return records;
}

// DNS names are equal regardless of case, so answers may spell the type differently from the
// query.
bool sameLabels(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

QString hostKey(const QString& host) { return host.toLower(); }

} // namespace

MdnsBrowser::MdnsBrowser(QString serviceType, ks::MulticastRoute route, ks::Clock& clock, QObject* parent)
    : DnsSdBrowser(parent), serviceType_(std::move(serviceType)), route_(std::move(route)), clock_(clock),
      requeryTimer_(clock.makeTimer()), sweepTimer_(clock.makeTimer()) {
    // "_x._tcp" and "_x._tcp." both become the labels _x, _tcp, local, since empty parts are
    // skipped.
    serviceLabels_ = serviceType_.split(u'.', Qt::SkipEmptyParts);
    serviceLabels_.append(QStringLiteral("local"));
    requeryTimer_->onTimeout = [this] { requery(); };
    sweepTimer_->onTimeout = [this] { sweep(); };
}

MdnsBrowser::~MdnsBrowser() { stop(); }

QCoro::Task<void> MdnsBrowser::start() {
    if (running_) co_return;
    querySockets_ = ks::openQuerySockets(route_.from, 255);
    for (const auto& socket : querySockets_) {
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readFrom(raw); });
    }
    // Announcements and goodbyes go to the group on the mDNS port; answers to our own
    // queries come back to the port they left from.
    auto listener = std::make_unique<QUdpSocket>();
    // Sharing the port lets this socket exist beside another mDNS program on the same computer.
    if (listener->bind(QHostAddress(QHostAddress::AnyIPv4), route_.port,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        bool joined = false;
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            const auto entries = interface.addressEntries();
            const bool ours = std::any_of(entries.begin(), entries.end(), [this](const QNetworkAddressEntry& entry) {
                return route_.from.contains(entry.ip());
            });
            // Joins on the interfaces that hold one of the route's own addresses; one successful
            // join is enough to keep the listener.
            if (ours && listener->joinMulticastGroup(route_.to, interface)) joined = true;
        }
        if (joined) {
            listener_ = std::move(listener);
            QUdpSocket* raw = listener_.get();
            connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        }
    }
    // Either kind of socket will do: the listener alone still hears announcements.
    if (querySockets_.empty() && !listener_)
        throw ks::Error(QStringLiteral("No network interface can look for servers on the local network."));
    // Set only after the last point that can throw, so a failed start can be tried again, and
    // before requery(), which does nothing while it is false.
    running_ = true;
    requeryMs_ = firstRequeryMs;
    requery();
}

void MdnsBrowser::stop() {
    running_ = false;
    requeryTimer_->stop();
    sweepTimer_->stop();
    for (const auto& socket : querySockets_) {
        socket->disconnect(this);
        socket->close();
    }
    querySockets_.clear();
    if (listener_) {
        listener_->disconnect(this);
        listener_->close();
        listener_.reset();
    }
    // Address waits still running look their instance up by key and find nothing after this.
    instances_.clear();
}

// The 12 zero bytes are the header, in which only the question count at bytes 4 and 5 is filled
// in. A name is written as length and bytes per label, so "local" becomes 05 and its five letters,
// and a zero byte ends it.
QByteArray MdnsBrowser::query(const QList<QPair<QStringList, RecordType>>& questions) {
    QByteArray packet(12, '\0');
    packet[4] = static_cast<char>(questions.size() >> 8);
    packet[5] = static_cast<char>(questions.size() & 0xff);
    for (const auto& [labels, type] : questions) {
        for (const QString& label : labels) {
            // 63 is the longest label DNS allows, as the two top bits of the length byte mark a
            // pointer.
            const QByteArray bytes = label.toUtf8().left(63);
            packet.append(static_cast<char>(bytes.size()));
            packet.append(bytes);
        }
        packet.append('\0');
        packet.append(static_cast<char>(type >> 8));
        packet.append(static_cast<char>(type & 0xff));
        // The length is given because the text begins with a zero byte, which would otherwise end
        // it.
        packet.append("\x00\x01", 2); // IN
    }
    return packet;
}

void MdnsBrowser::send(const QByteArray& packet) {
    for (const auto& socket : querySockets_) socket->writeDatagram(packet, route_.to, route_.port);
}

void MdnsBrowser::requery() {
    if (!running_) return;
    send(query({{serviceLabels_, ptrRecord}}));
    requeryTimer_->start(requeryMs_);
    // Doubles the wait after each query up to the longest one; start() sets it back to the first.
    requeryMs_ = std::min(requeryMs_ * 2, longestRequeryMs);
}

void MdnsBrowser::readFrom(QUdpSocket* socket) {
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (datagram.isValid()) take(datagram.data());
    }
}

// Finds an instance by its full name, such as Den, _x, _tcp, local, where the first label is the
// instance's own name. The key is in lower case, while name keeps the spelling heard first. With
// make, SRV and TXT records can fill an entry before its PTR record arrives; it stays unannounced
// until then.
MdnsBrowser::Instance* MdnsBrowser::instanceOf(const QStringList& labels, bool make) {
    if (labels.size() != serviceLabels_.size() + 1 || !sameLabels(labels.mid(1), serviceLabels_)) return nullptr;
    const QString key = labels.first().toLower();
    if (const auto it = instances_.constFind(key); it != instances_.constEnd()) return it->get();
    if (!make) return nullptr;
    auto made = std::make_shared<Instance>();
    made->name = labels.first();
    instances_.insert(key, made);
    return made.get();
}

void MdnsBrowser::take(const QByteArray& packet) {
    if (!running_) return;
    std::vector<Record> records;
    try {
        if (!(u16At(packet, 2) & 0x8000)) return; // a question, not an answer
        records = recordsOf(packet);
    } catch (const ks::Error&) {
        return;
    }
    const qint64 now = clock_.monotonicMs();
    QList<QString> lost;
    QList<std::shared_ptr<Instance>> touched;
    // Holds a shared pointer, so the instance outlives a removal from instances_ by a later record
    // or by a slot.
    const auto touch = [&](Instance* instance) {
        const auto held = instances_.value(instance->name.toLower());
        if (held && !touched.contains(held)) touched.append(held);
    };
    QSet<QString> newHosts;
    QList<std::shared_ptr<Instance>> foundNow;
    try {
        for (const Record& record : records) {
            switch (record.type) {
            case aRecord:
            case aaaaRecord: {
                const QString host = record.name.join(u'.');
                QString address;
                if (record.type == aRecord && record.length == 4)
                    address = QHostAddress(u32At(packet, record.data)).toString();
                else if (record.type == aaaaRecord && record.length == 16)
                    address = QHostAddress(reinterpret_cast<const quint8*>(packet.constData() + record.data)).toString();
                if (address.isEmpty()) break;
                // Kept for any host, since the SRV record that ties the host to an instance may
                // come later.
                QStringList& known = addresses_[hostKey(host)];
                if (record.ttl == 0)
                    known.removeAll(address);
                else if (!known.contains(address)) {
                    known.append(address);
                    newHosts.insert(hostKey(host));
                }
                break;
            }
            case ptrRecord: {
                if (!sameLabels(record.name, serviceLabels_)) break;
                const QStringList labels = ks::dnsLabels(packet, record.data).first;
                // A ttl of 0 is a goodbye. Only an instance that was announced is reported as
                // lost; an entry made by SRV or TXT alone goes silently.
                if (record.ttl == 0) {
                    if (Instance* instance = instanceOf(labels, false); instance && instance->announced)
                        lost.append(instance->name);
                    if (Instance* instance = instanceOf(labels, false)) instances_.remove(instance->name.toLower());
                    break;
                }
                Instance* instance = instanceOf(labels, true);
                if (!instance) break;
                // Widened before multiplying, as a large ttl times 1000 would overflow 32 bits. A
                // ttl of 120 gives now + 120000.
                instance->expiresMs = now + qint64(record.ttl) * 1000;
                if (!instance->announced) {
                    instance->announced = true;
                    foundNow.append(instances_.value(instance->name.toLower()));
                }
                break;
            }
            case srvRecord: {
                Instance* instance = instanceOf(record.name, true);
                // The data holds priority, weight and port, two bytes each, and then the host name
                // of at least one byte, so 7 is the least and the port stands at 4.
                if (!instance || record.ttl == 0 || record.length < 7) break;
                instance->port = u16At(packet, record.data + 4);
                instance->host = ks::dnsLabels(packet, record.data + 6).first.join(u'.');
                touch(instance);
                break;
            }
            case txtRecord: {
                Instance* instance = instanceOf(record.name, true);
                if (!instance || record.ttl == 0) break;
                QHash<QString, QString> attributes;
                // Each entry is a length byte and its text: 06 and "id=abc" give the key id with
                // the value abc, and the next entry starts 7 bytes on.
                for (int at = record.data; at < record.data + record.length;) {
                    const int size = byteAt(packet, at);
                    if (at + 1 + size > record.data + record.length) throw Malformed();
                    const QString text = QString::fromUtf8(packet.mid(at + 1, size));
                    at += 1 + size;
                    const qsizetype equals = text.indexOf(u'=');
                    const QString key = (equals < 0 ? text : text.left(equals)).toLower();
                    // The first entry of a key counts; later ones and those without a key are
                    // passed over.
                    if (key.isEmpty() || attributes.contains(key)) continue;
                    attributes.insert(key, equals < 0 ? QString() : text.mid(equals + 1));
                }
                // Replaced only once the whole record has been read, so a malformed one leaves the
                // earlier attributes in place.
                instance->attributes = std::move(attributes);
                touch(instance);
                break;
            }
            default:
                break;
            }
        }
    } catch (const ks::Error&) {
        // What was read before the fault stands; the rest of the packet is left out.
    }
    // A new address concerns each instance on that host, also those whose SRV record came in an
    // earlier packet.
    for (const auto& instance : std::as_const(instances_))
        if (instance->host && newHosts.contains(hostKey(*instance->host)) && !touched.contains(instance))
            touched.append(instance);
    scheduleSweep();
    // Signals wait until the whole packet is taken in, so slots see its final state. Lost goes
    // before found, which keeps an instance that left and came back in one packet known to the
    // listener.
    for (const QString& name : lost) Q_EMIT this->lost(name);
    for (const auto& instance : foundNow) {
        if (!running_) return;
        DnsSdService service;
        service.name = instance->name;
        Q_EMIT found(service);
    }
    for (const auto& instance : touched) {
        if (!running_) return;
        if (instance->announced && instance->wanted) tell(*instance);
    }
}

// An unknown name is ignored. With the port known the answer comes at once from memory; otherwise
// SRV and TXT are asked for, and take() calls tell() when they arrive.
void MdnsBrowser::resolve(const QString& serviceName) {
    const auto instance = instances_.value(serviceName.toLower());
    if (!running_ || !instance) return;
    instance->wanted = true;
    if (instance->port > 0) {
        tell(*instance);
        return;
    }
    QStringList labels{instance->name};
    labels.append(serviceLabels_);
    send(query({{labels, srvRecord}, {labels, txtRecord}}));
}

void MdnsBrowser::tell(Instance& instance) {
    if (instance.port <= 0 || !instance.host) return;
    const QStringList addresses = addresses_.value(hostKey(*instance.host));
    // Without an address the host is asked for once, and the telling is put off until an address
    // comes or the wait is over. After the wait the service is told with its host name and an
    // empty address list.
    if (addresses.isEmpty() && !instance.addressWaitOver) {
        if (!instance.addressAsked) {
            instance.addressAsked = true;
            const QStringList host = instance.host->split(u'.', Qt::SkipEmptyParts);
            send(query({{host, aRecord}, {host, aaaaRecord}}));
            instance.addressWait = clock_.makeTimer();
            // The handler keeps the key and not the instance, which may have been removed by the
            // time it runs.
            const QString key = instance.name.toLower();
            instance.addressWait->onTimeout = [this, key] {
                const auto held = instances_.value(key);
                if (!held) return;
                held->addressWaitOver = true;
                tell(*held);
            };
            instance.addressWait->start(addressWaitMs);
        }
        return;
    }
    DnsSdService service;
    service.name = instance.name;
    service.hostName = instance.host;
    service.hostAddresses = addresses;
    service.port = instance.port;
    service.attributes = instance.attributes;
    // Announcements repeat, so an unchanged service is not told again; this also silences the
    // wait's end when an address came in time.
    if (instance.told && service == instance.last) return;
    const bool first = !instance.told;
    instance.told = true;
    instance.last = service;
    if (first)
        Q_EMIT resolved(service);
    else
        Q_EMIT updated(service);
}

void MdnsBrowser::scheduleSweep() {
    qint64 next = -1;
    for (const auto& instance : std::as_const(instances_))
        if (instance->announced && (next < 0 || instance->expiresMs < next)) next = instance->expiresMs;
    if (next < 0) {
        sweepTimer_->stop();
        return;
    }
    // One millisecond past the earliest expiry: with expiries at 5000 and 9000 and the time at
    // 4000, the timer gets 1001. An expiry already past gives 1.
    sweepTimer_->start(std::max<qint64>(0, next - clock_.monotonicMs()) + 1);
}

void MdnsBrowser::sweep() {
    const qint64 now = clock_.monotonicMs();
    QStringList gone;
    for (auto it = instances_.begin(); it != instances_.end();) {
        // Entries without a PTR record have no expiry of their own and are passed over.
        if ((*it)->announced && (*it)->expiresMs <= now) {
            gone.append((*it)->name);
            it = instances_.erase(it);
        } else {
            ++it;
        }
    }
    // The erasing and the new timer come before the signals, so a slot that calls resolve() or
    // stop() does not disturb the loop over instances_.
    scheduleSweep();
    for (const QString& name : gone) {
        if (!running_) return;
        Q_EMIT lost(name);
    }
}

} // namespace app

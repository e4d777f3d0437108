/*
 * Wraps a libmpv handle so that its events leave as Qt signals and its calls take Qt strings,
 * lists and values. The constructor brings the player up, but no event is read until attach()
 * registers wakeUp(). From then on wakeUp() runs on whichever thread calls it and only queues
 * drain() for the owner's thread, where the waiting events are read and emitted. The two share
 * drainQueued_, which keeps at most one drain waiting. Replies, hooks and observed properties come
 * back under the number the caller chose.
 */
#include "aulo_mevik/mpv_instance.h"

#include "ks_core/base/error.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <mpv/client.h>

namespace aulo {
namespace {

// Copies the tree by recursion, so the result owns its data and outlives the node. A format
// without a case, such as MPV_FORMAT_NONE, becomes an invalid QVariant.
QVariant fromNode(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return node.u.flag != 0;
    case MPV_FORMAT_INT64: return QVariant::fromValue<qint64>(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i) list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        // Keys and values run in parallel; should a key occur twice, the later value replaces the
        // earlier one.
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default: return {};
    }
}

// A command's arguments as libmpv takes them: texts ending in a null pointer.
struct CommandArguments {
    explicit CommandArguments(const QStringList& arguments) {
        texts.reserve(arguments.size());
        for (const auto& argument : arguments) texts.push_back(argument.toUtf8());
        // The pointers lead into `texts`, so this object must live until the libmpv call that
        // reads them has returned.
        for (const auto& text : texts) pointers.push_back(text.constData());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

} // namespace

MpvInstance::MpvInstance(const std::vector<std::pair<QString, QString>>& options, QObject* parent) : QObject(parent) {
    handle_ = mpv_create();
    if (!handle_) throw ks::Error(QStringLiteral("The playback library could not make a player."));
    for (const auto& [name, value] : options)
        mpv_set_option_string(handle_, name.toUtf8().constData(), value.toUtf8().constData());
    // A constructor that throws gets no destructor call, so the handle has to be destroyed here or
    // it would leak.
    if (const int status = mpv_initialize(handle_); status < 0) {
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        throw ks::Error(QStringLiteral("The playback library could not start a player: %1.")
                            .arg(QString::fromUtf8(mpv_error_string(status))));
    }
}

void MpvInstance::attach() {
    mpv_set_wakeup_callback(handle_, &MpvInstance::wakeUp, this);
    wakeUp(this);
}

MpvInstance::~MpvInstance() {
    if (!handle_) return;
    // After this returns libmpv calls no more wake-ups; posted drains die with this object.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    mpv_terminate_destroy(handle_);
}

void MpvInstance::wakeUp(void* context) {
    auto* self = static_cast<MpvInstance*>(context);
    // Only the call that turns the flag from false to true posts a drain: five wake-ups before the
    // drain runs give one queued call. libmpv forbids calling its API from this callback, so
    // reading events has to wait for drain().
    if (self->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(self, &MpvInstance::drain, Qt::QueuedConnection);
}

int MpvInstance::setProperty(const QString& name, const QString& value) {
    return mpv_set_property_string(handle_, name.toUtf8().constData(), value.toUtf8().constData());
}

// Builds a node array that borrows its strings from `texts`; all of it stays on this stack frame,
// which is enough because mpv_set_property is done with the data when it returns. The const_cast
// only satisfies the field's type.
int MpvInstance::setStringList(const QString& name, const QStringList& values) {
    std::vector<QByteArray> texts;
    for (const auto& value : values) texts.push_back(value.toUtf8());
    std::vector<mpv_node> items(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char*>(texts[i].constData());
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    return mpv_set_property(handle_, name.toUtf8().constData(), MPV_FORMAT_NODE, &node);
}

int MpvInstance::command(const QStringList& arguments) {
    CommandArguments args(arguments);
    return mpv_command(handle_, args.pointers.data());
}

int MpvInstance::commandAsync(quint64 replyId, const QStringList& arguments) {
    // libmpv copies the arguments before it returns.
    CommandArguments args(arguments);
    // The returned status tells only whether the command was queued; its own result arrives
    // through drain().
    return mpv_command_async(handle_, replyId, args.pointers.data());
}

void MpvInstance::abortCommand(quint64 replyId) { mpv_abort_async_command(handle_, replyId); }

std::optional<QString> MpvInstance::property(const QString& name) const {
    char* text = mpv_get_property_string(handle_, name.toUtf8().constData());
    if (!text) return std::nullopt;
    QString value = QString::fromUtf8(text);
    // libmpv allocated the text, so it goes back through mpv_free, after the copy is made.
    mpv_free(text);
    return value;
}

QVariant MpvInstance::node(const QString& name) const {
    mpv_node node;
    // On failure the node was never filled, so there is nothing to free on this path.
    if (mpv_get_property(handle_, name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0) return {};
    QVariant value = fromNode(node);
    mpv_free_node_contents(&node);
    return value;
}

void MpvInstance::observe(quint64 id, const QString& name) {
    mpv_observe_property(handle_, id, name.toUtf8().constData(), MPV_FORMAT_NODE);
}

void MpvInstance::requestLog(const QString& level) { mpv_request_log_messages(handle_, level.toUtf8().constData()); }

// `id` comes back as the first argument of hookCalled. The second argument there is a different
// number, made for that one call, and it is the one continueHook() needs; libmpv holds its work
// until then.
void MpvInstance::addHook(const QString& name, quint64 id) {
    mpv_hook_add(handle_, id, name.toUtf8().constData(), 0);
}

void MpvInstance::continueHook(quint64 hookId) { mpv_hook_continue(handle_, hookId); }

void MpvInstance::drain() {
    // Cleared before the reading starts: a wake-up that comes while the loop runs then queues
    // another drain. Cleared afterwards, it could swallow the wake-up for an event that arrived
    // just after MPV_EVENT_NONE.
    drainQueued_ = false;
    QPointer<MpvInstance> self(this);
    // A slot may delete this object during an emit, so the guard is checked before the handle is
    // touched again.
    while (self) {
        // A timeout of 0 returns at once with MPV_EVENT_NONE when the queue is empty. The event's
        // data lasts only until the next call, so each case converts what it needs first.
        mpv_event* event = mpv_wait_event(handle_, 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE: return;
        case MPV_EVENT_SHUTDOWN: return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* change = static_cast<mpv_event_property*>(event->data);
            QVariant value;
            // A property that has no value comes with another format and is passed on as an
            // invalid QVariant.
            if (change->format == MPV_FORMAT_NODE) value = fromNode(*static_cast<mpv_node*>(change->data));
            Q_EMIT propertyChanged(event->reply_userdata, value);
            break;
        }
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<mpv_event_start_file*>(event->data);
            startedEntry_ = start ? start->playlist_entry_id : -1;
            Q_EMIT fileStarted(startedEntry_);
            break;
        }
        // This event carries no entry id, so the one kept from MPV_EVENT_START_FILE is used: after
        // a start of entry 7, this emits 7.
        case MPV_EVENT_FILE_LOADED: Q_EMIT fileLoaded(startedEntry_); break;
        case MPV_EVENT_PLAYBACK_RESTART: Q_EMIT playbackRestarted(); break;
        case MPV_EVENT_IDLE: Q_EMIT idle(); break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            Q_EMIT fileEnded(static_cast<int>(end->reason), end->error, end->playlist_entry_id);
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<mpv_event_log_message*>(event->data);
            Q_EMIT logMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level),
                              QString::fromUtf8(message->text).trimmed());
            break;
        }
        case MPV_EVENT_COMMAND_REPLY: Q_EMIT commandReplied(event->reply_userdata, event->error); break;
        case MPV_EVENT_HOOK: {
            const auto* hook = static_cast<mpv_event_hook*>(event->data);
            Q_EMIT hookCalled(event->reply_userdata, hook->id);
            break;
        }
        default: break;
        }
    }
}

} // namespace aulo

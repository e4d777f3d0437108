/*
 * Checks how JsonAnswer turns the bytes of an answer into an ordered JSON value: small answers at
 * once on the calling thread, large ones on a worker, with equal values and equal error messages.
 * The threshold passed to decode chooses the path, so several tests run the same bytes through
 * both by setting it above or below their size. Work that shares a gate runs one piece after
 * another in the order asked, while other gates go on beside it; the last tests check this with
 * hand-driven actions and with real answers.
 */
#include "app/core/json_answer.h"

#include "app/core/unreadable_answer.h"
#include "ks_core/base/error.h"
#include "tests/support/pending_actions.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using app::JsonAnswer;
using kstest::failureOf;
using kstest::runTask;
using nlohmann::ordered_json;

namespace {

// A JSON object of exactly `size` bytes whose keys are out of alphabetical order; `middle` goes
// into its padding text.
QByteArray answerOfSize(qsizetype size, const QByteArray& middle = {}) {
    // The fixed parts take 6 and 8 bytes, so a size of 40 without middle text leaves 26 bytes of
    // padding. The size must be at least 14 plus the length of the middle. The key z stands before
    // a, so a parser that sorts its keys would print something else.
    const QByteArray head = R"({"z":")" + middle, tail = R"(","a":7})";
    QByteArray answer = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    EXPECT_EQ(answer.size(), size);
    return answer;
}

} // namespace

TEST(JsonAnswerDecode, parsesBelowTheThresholdHereAndFromItOnAWorker) {
    constexpr qsizetype threshold = 64;
    // 63 bytes are parsed during the call, 64 already on a worker: the threshold belongs to the
    // large side.
    for (const qsizetype size : {threshold - 1, threshold}) {
        SCOPED_TRACE(size);
        const QByteArray answer = answerOfSize(size);
        bool textAsked = false;
        auto task = JsonAnswer::decode(answer, [&](const QByteArray&) {
            textAsked = true;
            return QString::fromUtf8(answer);
        }, threshold);

        const bool here = size < threshold;
        // Both checks stand before runTask on purpose: a task that is ready now did its work
        // inside the decode call, and the text function was asked there too.
        EXPECT_EQ(task.isReady(), here);
        EXPECT_EQ(textAsked, here);
        const ordered_json value = runTask(std::move(task));
        EXPECT_EQ(QByteArray::fromStdString(value.dump()), answer); // keys in the answer's order
    }
}

TEST(JsonAnswerRead, convertsBelow512KiBOnTheCallingThreadAndFromItOnAWorker) {
    QThread* const caller = QThread::currentThread();
    int gate = 0;
    for (const qsizetype size : {JsonAnswer::readThreshold - 1, JsonAnswer::readThreshold}) {
        SCOPED_TRACE(size);
        const QByteArray answer = answerOfSize(size);
        QThread* convertedOn = nullptr;
        auto task = JsonAnswer::read(answer, JsonAnswer::utf8Text, &gate,
                                     [&convertedOn](const ordered_json& value) {
                                         convertedOn = QThread::currentThread();
                                         return value.at("a").get<int>();
                                     });
        EXPECT_EQ(runTask(std::move(task)), 7);
        EXPECT_EQ(convertedOn == caller, size < JsonAnswer::readThreshold);
        // A converter that never ran would leave nullptr, which also differs from the caller's
        // thread, so the check above would not notice it for the large answer.
        EXPECT_NE(convertedOn, nullptr);
    }
}

TEST(JsonAnswerDecode, replacesMalformedUtf8InALargeAnswer) {
    // The literal is split because b is a hexadecimal digit and would be taken into the escape
    // before it. 0xff is never valid in UTF-8, and 0xc3 needs a continuation byte but is followed
    // by padding, so each becomes one replacement character, EF BF BD.
    const QByteArray answer = answerOfSize(40, "a\xff" "b\xc3");
    // 40 bytes against a threshold of 16 take the worker path. The text function returns an empty
    // string and the value is still right, so this path parses the bytes and not the text.
    const ordered_json value = runTask(JsonAnswer::decode(answer, [](const QByteArray&) { return QString(); }, 16));
    const std::string expected = "a\xEF\xBF\xBD" "b\xEF\xBF\xBD";
    EXPECT_EQ(value.at("z").get<std::string>().substr(0, expected.size()), expected);
}

TEST(JsonAnswerDecode, failsWithTheParsersErrorOnEitherPath) {
    // The text has 14 characters, so the parser notices the missing end at column 15.
    const QByteArray notJson = "{\"open\": [1, 2";
    const QString here = failureOf(JsonAnswer::decode(notJson, JsonAnswer::utf8Text, 1024));
    const QString apart = failureOf(JsonAnswer::decode(notJson, [](const QByteArray&) { return QString(); }, 4));
    EXPECT_TRUE(here.startsWith(QStringLiteral("The answer could not be read: it is not valid JSON (parse error at line 1, column 15:")))
        << here.toStdString();
    EXPECT_EQ(apart, here);
}

// The answers are built member by member by our own builder: what it gives must be what the JSON
// library's own parse gives, order of members, repeated names and kinds of number included, and it
// must fail where that fails, with the same message.
TEST(JsonAnswerParse, givesWhatTheLibrarysOwnParseGives) {
    // Repeated names count at any depth: the third text ends as {"outer":{"same":[2,{"same":4}]}},
    // so a value that was already built has to give way to the later one.
    const std::vector<std::string> texts = {
        R"({"z":1,"a":{"y":[1,-2,3.5,1e300,18446744073709551615,-9223372036854775808],"b":null},"m":[[],{},[{}]]})",
        R"({"same":1,"other":2,"same":{"inner":[1]},"same":"last"})", // the first place, the last value
        R"({"outer":{"same":[1],"same":[2,{"same":3,"same":4}]}})",
        R"(["caf\u00e9","\ud83c\udfb5","tab\there","",true,false,null])",
        R"("only a text")",
        "  42  ",
        R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[{"deep":true}]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
        R"({"Items":[{"Name":"A long name of more than fifteen letters","AlbumPrimaryImageTag":"x"},)"
        R"({"Name":"B","AlbumPrimaryImageTag":"y","UserData":{"PlayCount":3,"IsFavorite":false}}],"TotalRecordCount":2})",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const ordered_json ours = JsonAnswer::parseUtf8(QByteArray::fromStdString(text));
        const ordered_json theirs = ordered_json::parse(text);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours.dump(), theirs.dump()); // the same order of members too
    }
    for (const std::string text : {R"({"open": [1, 2)", "[1,]", R"({"a":1} trailing)", "", R"({"a" 1})"}) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            (void)ordered_json::parse(text);
        } catch (const ordered_json::exception& failure) {
            // The expected wording comes from the library at run time, so it is not written down
            // here.
            expected = failure.what();
        }
        ASSERT_FALSE(expected.empty());
        QString ours;
        try {
            (void)JsonAnswer::parseUtf8(QByteArray::fromStdString(text));
        } catch (const ks::Error& failure) {
            // If nothing is thrown, ours stays empty and the comparison below fails.
            ours = failure.message();
        }
        // The library's message without its "[json.exception.…] " tag.
        EXPECT_EQ(ours, QStringLiteral("The answer could not be read: it is not valid JSON (%1).")
                            .arg(QString::fromStdString(expected.substr(expected.find("] ") + 2))));
    }
}

// Nesting of any depth is refused past the limit, here and on a worker, before a value is built
// whose copy or print would recurse once per level; up to the limit it reads as usual.
TEST(JsonAnswerParse, refusesAnswersNestedPastTheLimit) {
    // Counts repeats, not levels: one {"a":[ opens an object and an array, so limit / 2 repeats
    // reach an even limit, and one more array around them goes past it. The number in the middle
    // is not a level.
    const auto nested = [](std::size_t levels, const char* open, const char* close) {
        QByteArray text;
        for (std::size_t i = 0; i < levels; ++i) text += open;
        text += "1";
        for (std::size_t i = 0; i < levels; ++i) text += close;
        return text;
    };
    struct Case {
        const char* name;
        QByteArray text;
        bool refused;
    };
    const std::size_t limit = JsonAnswer::depthLimit;
    // The arrays that are never closed must give the depth refusal and not a parse error, so the
    // depth has to be noticed while the levels open.
    const std::vector<Case> cases{
        {"arrays at the limit", nested(limit, "[", "]"), false},
        {"arrays one past it", nested(limit + 1, "[", "]"), true},
        {"objects and arrays at the limit", nested(limit / 2, R"({"a":[)", "]}"), false},
        {"objects and arrays one past it", "[" + nested(limit / 2, R"({"a":[)", "]}") + "]", true},
        {"a hundred thousand levels", R"({"subsonic-response":{"searchResult3":)" + nested(100'000, R"({"song":[)", "]}") + "}}", true},
        {"a hundred thousand open arrays, never closed", QByteArray(100'000, '['), true},
    };
    const QString refusal =
        QStringLiteral("The answer could not be read: it is nested more than %1 levels deep.").arg(limit);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray text = test.text;
        // A threshold one above the size keeps the parse on this thread; the threshold of 1 below
        // sends any of these texts to a worker. failureOf gives an empty string when the task
        // succeeds.
        const QString here = failureOf(JsonAnswer::decode(text, JsonAnswer::utf8Text, text.size() + 1));
        const QString apart = failureOf(JsonAnswer::decode(text, [](const QByteArray&) { return QString(); }, 1));
        EXPECT_EQ(here, test.refused ? refusal : QString());
        EXPECT_EQ(apart, here);
    }
    try {
        (void)JsonAnswer::parseUtf8(nested(limit + 1, "[", "]"));
        ADD_FAILURE() << "a refused answer parsed";
    } catch (const app::UnreadableAnswer& failure) {
        // The exception carries the bare reason, so toldAs can put another opening before it and
        // the full stop after it.
        EXPECT_EQ(failure.reason(), QStringLiteral("it is nested more than %1 levels deep").arg(limit));
        EXPECT_EQ(failure.toldAs(QStringLiteral("The Subsonic answer could not be read")).message(),
                  QStringLiteral("The Subsonic answer could not be read: it is nested more than %1 levels deep.").arg(limit));
    }
}

TEST(JsonAnswerGate, runsTasksOneAfterAnotherEvenAfterAFailureThenForgetsTheGate) {
    kstest::PendingActions actions;
    // A gate is known by its address alone; the value of the int is not used.
    int gate = 0, otherGate = 0;
    // An action under a free gate starts within the call, before anybody waits for its task. That
    // is why 1 and 9 have started below, while 2 and 3 wait for their turn.
    auto first = JsonAnswer::oneAtATime(&gate, [&] { return actions.run(1); });
    auto second = JsonAnswer::oneAtATime(&gate, [&] { return actions.run(2); });
    auto third = JsonAnswer::oneAtATime(&gate, [&] { return actions.run(3); });
    auto elsewhere = JsonAnswer::oneAtATime(&otherGate, [&] { return actions.run(9); });
    EXPECT_EQ(actions.started, (std::vector<int>{1, 9})); // another gate does not wait

    // A failure goes to the caller of that task and still frees the gate, so action 2 starts.
    actions.fail(1);
    EXPECT_EQ(failureOf(std::move(first)), QStringLiteral("Action 1 failed."));
    EXPECT_EQ(actions.started, (std::vector<int>{1, 9, 2}));

    actions.finish(2);
    EXPECT_NO_THROW(runTask(std::move(second)));
    EXPECT_EQ(actions.started, (std::vector<int>{1, 9, 2, 3}));
    EXPECT_TRUE(JsonAnswer::hasQueue(&gate));

    actions.finish(3);
    EXPECT_NO_THROW(runTask(std::move(third)));
    // The queue is gone once its last action has ended, while the other gate keeps its own until 9
    // ends.
    EXPECT_FALSE(JsonAnswer::hasQueue(&gate));
    EXPECT_TRUE(JsonAnswer::hasQueue(&otherGate));
    actions.finish(9);
    EXPECT_NO_THROW(runTask(std::move(elsewhere)));
    EXPECT_FALSE(JsonAnswer::hasQueue(&otherGate));
}

TEST(JsonAnswerRead, parsesLargeAnswersUnderOneGateOneAtATimeInTheOrderAsked) {
    int gate = 0;
    // Conversions of large answers run on workers, so the list needs a lock, and the two flags are
    // atomic.
    std::mutex lock;
    std::vector<int> converted;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    const auto readAnswer = [&](int number, const QByteArray& answer) {
        // The number is captured by value because the conversion can run after readAnswer has
        // returned. The rest is captured by reference and lives until the tasks have been waited
        // for.
        return JsonAnswer::read(answer, [](const QByteArray&) { return QString(); }, &gate, [&, number](const ordered_json& value) {
            if (++running > 1) overlapped = true;
            {
                const std::lock_guard guard(lock);
                converted.push_back(number);
            }
            --running;
            return value.at("a").get<int>() + number;
        });
    };
    QByteArray broken = answerOfSize(JsonAnswer::readThreshold);
    // The closing brace is replaced by a comma: the JSON is broken but the size stays at the
    // threshold, so this answer still takes the worker path.
    broken.chop(1);
    broken.append(QByteArray(1, ','));
    auto first = readAnswer(1, broken);
    auto second = readAnswer(2, answerOfSize(JsonAnswer::readThreshold));
    auto third = readAnswer(3, answerOfSize(JsonAnswer::readThreshold + 1));

    EXPECT_TRUE(failureOf(std::move(first)).startsWith(QStringLiteral("The answer could not be read: it is not valid JSON")));
    // Each conversion adds its number to the 7 of the answer: 7 + 2 = 9, and 7 + 3 = 10 for the
    // third.
    EXPECT_EQ(runTask(std::move(second)), 9);
    EXPECT_EQ(runTask(std::move(third)), 10);
    // The broken answer never reaches its converter, so 1 is missing, and the two after it keep
    // their order.
    EXPECT_EQ(converted, (std::vector<int>{2, 3}));
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(JsonAnswer::hasQueue(&gate));
}

TEST(JsonAnswerRead, answersUnderDifferentGatesAreConvertedAtTheSameTime) {
    // Each conversion waits, bounded, until the other one has started as well.
    std::mutex lock;
    std::condition_variable arrived;
    int arrivals = 0;
    const auto meetTheOther = [&](const ordered_json&) {
        std::unique_lock guard(lock);
        ++arrivals;
        arrived.notify_all();
        // Waiting releases the lock, so the other conversion can enter and make arrivals 2. Were
        // they run one after the other, the first would time out after five seconds and return
        // false.
        return arrived.wait_for(guard, std::chrono::seconds(5), [&] { return arrivals == 2; });
    };
    int gate = 0, otherGate = 0;
    const QByteArray answer = answerOfSize(JsonAnswer::readThreshold);
    // Both reads are started before either is waited for, otherwise they could not meet.
    auto one = JsonAnswer::read(answer, [](const QByteArray&) { return QString(); }, &gate, meetTheOther);
    auto other = JsonAnswer::read(answer, [](const QByteArray&) { return QString(); }, &otherGate, meetTheOther);
    EXPECT_TRUE(runTask(std::move(one)));
    EXPECT_TRUE(runTask(std::move(other)));
}

/*
 * Checks what the program answers to its arguments before it starts. A table pairs argument lists
 * with an expected answer from answerOptions: none when the start goes on, else an exit code, an
 * output stream and a piece of the text. A separate test looks for fixed words in helpText.
 */
#include "host/launch_options.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptions, answersHelpVersionAndUnknownOptionsAndLeavesEverythingElseToTheStart) {
    struct Case {
        QStringList arguments;
        std::optional<int> exitCode; // none: the program starts
        bool toStandardError = false;
        QString says = {};
    };
    // The text pieces are matched with contains, so a case pins just the part it names. In the
    // last one at least 198 letters must stand directly before the dots; with the two dashes that
    // is 200 characters of the option.
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{QStringLiteral("song.flac"), QStringLiteral("kestrand://open")}, std::nullopt},
        {{QStringLiteral("--at-login")}, std::nullopt},
        {{QStringLiteral("./-x.flac")}, std::nullopt},
        // Qt's own, with their values.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=Fusion"), QStringLiteral("-reverse")},
         std::nullopt},
        {{QStringLiteral("--help")}, 0, false, QStringLiteral("Usage: kestrand")},
        {{QStringLiteral("song.flac"), QStringLiteral("-h")}, 0, false, QStringLiteral("--at-login")},
        {{QStringLiteral("--version")}, 0, false, QStringLiteral("kestrand 1.4.3\n")},
        {{QStringLiteral("--bogus")}, 2, true, QStringLiteral("kestrand: unknown option --bogus (kestrand --help lists the options)\n")},
        {{QStringLiteral("-x.flac")}, 2, true, QStringLiteral("unknown option -x.flac ")},
        // The first decides: an unknown option before the help, a Qt option's value before "-h".
        {{QStringLiteral("--bogus"), QStringLiteral("--help")}, 2, true, QStringLiteral("--bogus")},
        {{QStringLiteral("-style"), QStringLiteral("-h")}, std::nullopt},
        {{QStringLiteral("--style")}, std::nullopt},
        {{QStringLiteral("--at-login=yes")}, 2, true, QStringLiteral("--at-login=yes")},
        // A hostile option cannot steer the terminal, nor fill it.
        {{QStringLiteral("--\x1b[2Jx")}, 2, true, QStringLiteral("unknown option --?[2Jx ")},
        {{QStringLiteral("--") + QString(1'000, u'a')}, 2, true, QString(198, u'a') + QStringLiteral("... (")},
    };
    for (const Case& each : cases) {
        // Cut to 60 characters because one case carries an option of 1'002.
        SCOPED_TRACE(each.arguments.join(u' ').left(60).toStdString());
        const auto answer = host::answerOptions(each.arguments, QStringLiteral("1.4.3"));
        // Past this point both optionals are set or both are empty, so the check for none below
        // makes both dereferences valid.
        ASSERT_EQ(answer.has_value(), each.exitCode.has_value());
        if (!answer) continue;
        EXPECT_EQ(answer->exitCode, *each.exitCode);
        EXPECT_EQ(answer->toStandardError, each.toStandardError);
        EXPECT_TRUE(answer->text.contains(each.says)) << answer->text.toStdString();
        EXPECT_TRUE(answer->text.endsWith(u'\n'));
        if (answer->toStandardError) {
            // Together with the check for a newline at the end, this keeps an error on a single
            // line.
            EXPECT_EQ(answer->text.count(u'\n'), 1);
        }
    }
}

TEST(LaunchOptions, theHelpNamesTheArgumentsAndEveryOptionTheProgramReads) {
    const QString help = host::helpText();
    for (const char* part : {"FILE", "kestrand:LINK", "--at-login", "--help", "--version", ".flac", ".wma"})
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part;
}

} // namespace

/*
 * Tests the command-line parser through Parse, which resets the global Settings, GameSession and
 * MainBoard and attaches the test engine before each call to ParseCommandLine, so no case sees
 * what an earlier one set. The tests check which fields each option writes and the exact stderr
 * line for a refused value, a missing value or an unknown word. They also check that the help list
 * goes to stdout and that Status::initVars keeps what a UCI interface set while restoring defaults
 * otherwise.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/session.h"
#include "test_engine.h"
#include "test_util.h"

namespace {

// Parses a command line on fresh settings, a fresh session and a fresh board.
int Parse(std::vector<const char*> args) {
    // A default Status comes before initVars so every parse starts from the same fields; otherwise
    // a flag such as -perft from an earlier case would still read 1.
    Settings = Status{};
    Settings.initVars();
    GameSession = Session{};
    // ParseCommandLine is given TestEngine() and the -threads case reads TestEngine().Helpers, so
    // that same engine is attached before parsing.
    AttachEngine(TestEngine());
    MainBoard.InitRep();
    // The program name is put in front as argv[0], so the count passed includes it: {"-st", "10"}
    // becomes three entries.
    args.insert(args.begin(), "vorn");
    // The parser takes char**, so the const pointers are cast; the strings belong to args, a copy
    // owned by this call, and stay valid until it returns.
    return ParseCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                            TestEngine());
}

TEST(CommandLine, ValuesReachTheSettings) {
    // -st is read as seconds: 10 becomes 10000 in ST.
    ASSERT_EQ(Parse({"-st", "10"}), CommandLineOk);
    EXPECT_EQ(Settings.Limits.ST, 10000); // milliseconds
    EXPECT_EQ(Settings.Limits.TimeLeft, 600000);

    ASSERT_EQ(Parse({"-fd", "5"}), CommandLineOk);
    EXPECT_EQ(Settings.Limits.FD, 5);
    EXPECT_EQ(GameSession.MaxDepth, 5);

    // -sd sets only the session's depth: FD stays 0 while MaxDepth takes 5, where -fd 5 set both.
    ASSERT_EQ(Parse({"-sd", "5"}), CommandLineOk);
    EXPECT_EQ(Settings.Limits.FD, 0);
    EXPECT_EQ(GameSession.MaxDepth, 5);

    // -tc 40 and -HPC are accepted here, but only the flags below are checked.
    ASSERT_EQ(
        Parse({"-perft", "-trace", "-post", "-sp", "-nobook", "-kibitz", "-tc", "40", "-HPC"}),
        CommandLineOk);
    EXPECT_EQ(Settings.Mode.PERFT, 1);
    EXPECT_EQ(Settings.Mode.Trace, 1);
    EXPECT_EQ(Settings.Options.Post, 1);
    EXPECT_EQ(Settings.Game.SelfPlay, 1);
    EXPECT_EQ(Settings.Options.UseBook, 0);
    EXPECT_EQ(Settings.Options.Kibitz, 1);

    ASSERT_EQ(Parse({"-bench3", "-ts", "suite.epd"}), CommandLineOk);
    EXPECT_EQ(Settings.Mode.Bench, 3);
    EXPECT_EQ(Settings.Mode.DoTestSuite, 1);
    EXPECT_STREQ(TestSuiteFile, "suite.epd");

    // -fd 0 is accepted and leaves FD at 0, the value it has after the reset.
    ASSERT_EQ(Parse({"-log", "game.log", "-fd", "0"}), CommandLineOk);
    EXPECT_STREQ(LogFileName, "game.log");
    EXPECT_EQ(Settings.Limits.FD, 0);

    ASSERT_EQ(Parse({"-threads", "3"}), CommandLineOk);
    EXPECT_EQ(TestEngine().Helpers.ThreadCount(), 3);
    // Going from 3 back to 1 shows the count follows the last -threads down as well as up.
    ASSERT_EQ(Parse({"-threads", "1"}), CommandLineOk);
    EXPECT_EQ(TestEngine().Helpers.ThreadCount(), 1);

    ASSERT_EQ(Parse({"-elo", "1400"}), CommandLineOk);
    EXPECT_EQ(PlayingElo(Settings.Options), 1400);
    // 2700 is the top of the accepted -elo range, and PlayingElo reports it as 0.
    ASSERT_EQ(Parse({"-elo", "2700"}), CommandLineOk);
    EXPECT_EQ(PlayingElo(Settings.Options), 0); // full strength
}

// What ParseCommandLine says on standard error.
std::string ParseErrors(std::vector<const char*> args, int expected) {
    // Capturing begins before Parse so the parser's message is caught; the result is checked here,
    // so callers that only want the effect may ignore the returned text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parse(args), expected);
    return testing::internal::GetCapturedStderr();
}

// The cases bound each range from both sides: -fd 0 to 100, -sd from 1, -st 0 to 35000, -threads
// refused at 0 and 257, -elo 1000 to 2700. A leading '+' is taken; a '-', a leading space,
// trailing letters, an empty text or an overflowing number are not.
TEST(CommandLine, ValuesAreWholeNumbersInRange) {
    struct Case {
        const char* option;
        const char* text;
        bool accepted;
    } cases[] = {
        {"-fd", "0", true},         {"-fd", "100", true},    {"-fd", "+7", true},
        {"-fd", "abc", false},      {"-fd", "-3", false},    {"-fd", "101", false},
        {"-fd", "5x", false},       {"-fd", "", false},      {"-fd", " 5", false},
        {"-sd", "1", true},         {"-sd", "0", false},     {"-sd", "99999999999", false},
        {"-st", "0", true},         {"-st", "35000", true},  {"-st", "-5", false},
        {"-st", "35001", false},    {"-threads", "2", true}, {"-threads", "0", false},
        {"-threads", "257", false}, {"-elo", "1000", true},  {"-elo", "2700", true},
        {"-elo", "999", false},     {"-elo", "2701", false}, {"-elo", "14OO", false},
    };
    for (const Case& c : cases) {
        const std::string errors =
            ParseErrors({c.option, c.text}, c.accepted ? CommandLineOk : CommandLineBadUsage);
        if (c.accepted)
            EXPECT_EQ(errors, "") << c.option << " " << c.text;
        else
            EXPECT_EQ(errors,
                      std::string("vorn: bad value for ") + c.option + ": " + c.text + "\n");
    }
    // A refused value changes nothing.
    ParseErrors({"-fd", "-3"}, CommandLineBadUsage);
    // FD at 0 and MaxDepth at ConsoleShownDepth show the refused -3 reached neither field.
    EXPECT_EQ(Settings.Limits.FD, 0);
    EXPECT_EQ(GameSession.MaxDepth, ConsoleShownDepth);
}

// Each bad word sits between two valid flags and must be the one named; -perft2 and -benchX show a
// known option with extra characters is not taken, although -bench3 is.
TEST(CommandLine, UnknownOptionsAreNamed) {
    for (const char* word : {"-x", "--verbose", "-perft2", "hello", "-benchX"})
        EXPECT_EQ(ParseErrors({"-post", word, "-uci"}, CommandLineBadUsage),
                  std::string("vorn: unknown option ") + word +
                      " (vorn --help lists the options)\n")
            << word;
    // Values are not options, whatever they look like.
    EXPECT_EQ(ParseErrors({"-book", "-x", "-ts", "file.epd", "-tc", "40/5"}, CommandLineOk), "");
}

TEST(CommandLine, ContainsTestsAndValuesAsCurrentString) {
    ASSERT_EQ(Parse({"--xboard-mode", "-uci"}), CommandLineOk);
    EXPECT_EQ(Settings.Mode.xboard, 1);
    EXPECT_EQ(Settings.Mode.uci, 1);
    // A value is tested against the options that follow its own.
    ASSERT_EQ(Parse({"-pev", "-trace"}), CommandLineOk);
    EXPECT_EQ(Settings.Mode.Pev, 1);
    EXPECT_EQ(Settings.Mode.Trace, 1);
}

TEST(CommandLine, HelpAfterOtherOptionsAndMissingValues) {
    std::string out;
    // Each spelling must return CommandLineHelp even after -fd 4 and -post, and print to stdout,
    // which CapturedStdout reads.
    for (const char* help : {"-h", "-help", "--help"}) {
        out = CapturedStdout([&] {
            EXPECT_EQ(Parse({"-fd", "4", "-post", help}), CommandLineHelp);
        });
        // The traditional nine lines come first, then the options added since.
        EXPECT_TRUE(out.starts_with("xboard   used when interfacing with xboard\n")) << out;
        // The -ts line must be followed directly by the -perft line, so one search spans the
        // newline.
        EXPECT_NE(out.find("\n-ts  filename run through a testsuite (EPD Format)\n-perft "),
                  std::string::npos)
            << out;
        for (const char* option : {"\n-st ", "\n-post ", "\n-book ", "\n-nobook ", "\n-gtb ",
                                   "\n-log ", "\n-threads ", "\n-elo ", "\n--version "})
            EXPECT_NE(out.find(option), std::string::npos) << option;
    }
    // -fd as the last word has no value, and the message names the option rather than the flag
    // before it.
    EXPECT_EQ(ParseErrors({"-post", "-fd"}, CommandLineBadUsage),
              "vorn: missing value after -fd\n");
    // -st with nothing after it is refused and ST stays 0, where -st 10 gave 10000.
    ParseErrors({"-st"}, CommandLineBadUsage);
    EXPECT_EQ(Settings.Limits.ST, 0);
}

// initVars starts a game: under UCI, FD, ST and Kibitz as the interface set them survive, while
// Post goes back to 0 and GamePly to 1. Without UCI, FD returns to 0, DefaultMovesPerSession to 50
// and UseBook to 1.
TEST(Status, NewGameKeepsWhatUciSet) {
    Settings = Status{};
    Settings.Mode.uci = 1;
    Settings.Limits.FD = 7;
    Settings.Limits.ST = 500;
    Settings.Options.Kibitz = 1;
    Settings.Options.Post = 1;
    Settings.initVars();
    EXPECT_EQ(Settings.Limits.FD, 7);
    EXPECT_EQ(Settings.Limits.ST, 500);
    EXPECT_EQ(Settings.Options.Kibitz, 1);
    EXPECT_EQ(Settings.Options.Post, 0);
    EXPECT_EQ(Settings.Game.GamePly, 1);
    Settings.Mode.uci = 0;
    Settings.initVars();
    EXPECT_EQ(Settings.Limits.FD, 0);
    EXPECT_EQ(Settings.Limits.DefaultMovesPerSession, 50);
    EXPECT_EQ(Settings.Options.UseBook, 1);
    // Settings is reset at the end so the globals changed here do not reach later tests.
    Settings = Status{};
}

} // namespace

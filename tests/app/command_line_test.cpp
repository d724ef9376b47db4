/*
 * Feeds made-up argument lists to parseCommandLine() and checks the action, the option values and
 * the message it gives back. The tests build their argument vector through parse(), so a row of a
 * table holds just what an operator would type after the program name. Accepted lines and refused
 * lines have a table each, and limits are tested from both sides across the two: 86400 seconds is
 * accepted in one, 86401 refused in the other.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tiksweep {
namespace {

// Builds the argument vector as main() would receive it: the program name first and a null pointer
// after the last argument, which the count leaves out. For {"-n"} the count is 2 and the vector is
// "tiksweep", "-n", null.
CommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tiksweep");
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so the program name has to be inserted before
  // this loop; inserting later could move the strings and leave the pointers dangling.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, NoArgumentsRuns) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::run);
  // A lone "--" ends the options, and with nothing after it the line is the same as an empty one.
  EXPECT_EQ(parse({"--"}).action, CommandLine::Action::run);
}

TEST(CommandLine, HelpAndVersionOnlyPrint) {
  // "--he" shows that a long option may be cut short as long as the rest still points to one
  // option.
  for (const char* help : {"-h", "--help", "--he"}) {
    const CommandLine command = parse({help});
    EXPECT_EQ(command.action, CommandLine::Action::showHelp) << help;
    // Only a few phrases are looked for, so the help can be reworded freely around them.
    EXPECT_NE(command.message.find("current directory"), std::string::npos);
    EXPECT_NE(command.message.find("Tiksweep.$$$"), std::string::npos);
    EXPECT_NE(command.message.find("*.TIC"), std::string::npos);
    EXPECT_NE(command.message.find("Exit status"), std::string::npos);
  }
  // Unlike the help, this text is compared whole: a change to any line of it has to be made here
  // too.
  const CommandLine version = parse({"--version"});
  EXPECT_EQ(version.action, CommandLine::Action::showVersion);
  // As GNU tools give it: the version, the copyright, the licence.
  EXPECT_EQ(version.message, std::string("tiksweep ") + TIKSWEEP_VERSION +
                "\n"
                "Copyright (c) 2026 by the Tiksweep Developers.\n"
                "License MIT: <https://opensource.org/license/mit>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST(CommandLine, MinimumAgeTakesWholeSecondsUpToADay) {
  // The first row fixes the default of 60 seconds. Both ends of the range are accepted, 0 and
  // 86400 (24 x 60 x 60), and leading zeros do not make a number octal or invalid: "007" is 7.
  const std::pair<std::vector<std::string>, int> valid[] = {
      {{}, 60},
      {{"--min-age=0"}, 0},
      {{"--min-age=60"}, 60},
      {{"--min-age", "86400"}, 86400},
      {{"--min-age=007"}, 7},
      {{"--min=5"}, 5},
  };
  for (const auto& [arguments, seconds] : valid) {
    const CommandLine command = parse(arguments);
    EXPECT_EQ(command.action, CommandLine::Action::run) << command.message;
    EXPECT_EQ(command.run.minimumAgeSeconds, seconds);
  }
}

// Each valid command line, alone and combined, with what it asks for.
TEST(CommandLine, TheOptionsOfARunAreTakenInAnyOrderAndCombination) {
  // An empty optional means the option was not given. The holding directory comes last with a
  // default, so rows that do not set it can leave it out.
  struct Case {
    std::vector<std::string> arguments;
    bool dryRun;
    std::optional<std::string> directory, logFile;
    int minimumAge;
    std::optional<std::string> holding = {};
  };
  // Short options may share one dash, and one that takes a value uses up the rest of its argument
  // or, if nothing is left, the next argument. So "-nCq" and "-nC" "q" both give a dry run in "q".
  const Case cases[] = {
      {{}, false, {}, {}, 60},
      {{"-n"}, true, {}, {}, 60},
      {{"--dry-run"}, true, {}, {}, 60},
      {{"--dry"}, true, {}, {}, 60},
      {{"-C", "/var/spool/out"}, false, "/var/spool/out", {}, 60},
      {{"-C/var/spool/out"}, false, "/var/spool/out", {}, 60},
      {{"--directory=queue"}, false, "queue", {}, 60},
      {{"--directory", "queue"}, false, "queue", {}, 60},
      {{"--log=run.log"}, false, {}, "run.log", 60},
      {{"--log", "/var/log/t.log"}, false, {}, "/var/log/t.log", 60},
      {{"-nC", "q"}, true, "q", {}, 60},
      {{"-nCq"}, true, "q", {}, 60},
      {{"-C", "q", "-n", "--min-age=60", "--log=l"}, true, "q", "l", 60},
      {{"--log=l", "--min-age", "5", "--directory=q", "--dry-run", "--"}, true, "q", "l", 5},
      // A value is taken as it is, even when it looks like an option.
      {{"-C", "-n"}, false, "-n", {}, 60},
      {{"--log", "--dry-run"}, false, {}, "--dry-run", 60},
      {{"--move-to=/var/spool/held"}, false, {}, {}, 60, "/var/spool/held"},
      {{"--move", "held"}, false, {}, {}, 60, "held"},
      {{"-nm", "held", "-C", "q"}, true, "q", {}, 60, "held"},
      {{"-mheld"}, false, {}, {}, 60, "held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine command = parse(c.arguments);
    // A refused row ends the test here with the parser's message, as its option values would mean
    // nothing; the rows after it are then not tried.
    ASSERT_EQ(command.action, CommandLine::Action::run) << command.message;
    EXPECT_EQ(command.run.dryRun, c.dryRun);
    EXPECT_EQ(command.directory, c.directory);
    EXPECT_EQ(command.logFile, c.logFile);
    EXPECT_EQ(command.run.minimumAgeSeconds, c.minimumAge);
    EXPECT_EQ(command.holdingDirectory, c.holding);
  }
}

// The whole line each refusal gives on standard error.
TEST(CommandLine, AnythingElseIsRefusedWithOneLineNamingIt) {
  // How an option is named depends on the refusal. An unknown one is quoted as typed, value
  // included ('--force=1'), and so is one lacking its value ('--min'). One that takes no value, or
  // is given twice, appears under its full name: "--dry=1" gives '--dry-run', "--dir" gives
  // '--directory'. In a group only the bad letter is named, so "-hx" gives '-x'. Help and version
  // do not cut the check short: "--version --bogus" is still refused. The age of twenty nines is
  // too large for 64 bits and must be refused, not wrapped into the range.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "unrecognized option '-x'"},
      {{"-hx"}, "unrecognized option '-x'"},
      {{"--force"}, "unrecognized option '--force'"},
      {{"--force=1"}, "unrecognized option '--force=1'"},
      // A prefix of two options names neither.
      {{"--d"}, "unrecognized option '--d'"},
      {{"--=1"}, "unrecognized option '--=1'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"--dry-run=1"}, "option '--dry-run' takes no value"},
      {{"--dry=1"}, "option '--dry-run' takes no value"},
      {{"--dry-run="}, "option '--dry-run' takes no value"},
      {{"queue"}, "unexpected argument 'queue': it takes options only"},
      {{"-"}, "unexpected argument '-': it takes options only"},
      {{""}, "unexpected argument '': it takes options only"},
      {{"--help", "queue"}, "unexpected argument 'queue': it takes options only"},
      {{"--", "-h"}, "unexpected argument '-h': it takes options only"},
      {{"-n", "queue"}, "unexpected argument 'queue': it takes options only"},
      {{"-C", "queue", "--", "-n"}, "unexpected argument '-n': it takes options only"},
      {{"--min-age=60", "queue"}, "unexpected argument 'queue': it takes options only"},
      {{"--version", "--bogus"}, "unrecognized option '--bogus'"},
      {{"--min-age=86401"}, "invalid --min-age '86401': give whole seconds from 0 to 86400"},
      {{"--min-age=-1"}, "invalid --min-age '-1': give whole seconds from 0 to 86400"},
      {{"--min-age=60s"}, "invalid --min-age '60s': give whole seconds from 0 to 86400"},
      {{"--min-age= 60"}, "invalid --min-age ' 60': give whole seconds from 0 to 86400"},
      {{"--min-age=0x3C"}, "invalid --min-age '0x3C': give whole seconds from 0 to 86400"},
      {{"--min-age=99999999999999999999"},
       "invalid --min-age '99999999999999999999': give whole seconds from 0 to 86400"},
      {{"--min-age="}, "invalid --min-age '': give whole seconds from 0 to 86400"},
      {{"--min-age"}, "option '--min-age' needs a value"},
      {{"--min"}, "option '--min' needs a value"},
      {{"-C"}, "option '-C' needs a value"},
      {{"-nC"}, "option '-C' needs a value"},
      {{"--directory"}, "option '--directory' needs a value"},
      {{"--log"}, "option '--log' needs a value"},
      {{"-C", ""}, "option '-C' needs a directory"},
      {{"--directory="}, "option '--directory=' needs a directory"},
      {{"--directory", ""}, "option '--directory' needs a directory"},
      {{"--log="}, "option '--log=' needs a file name"},
      {{"--log", ""}, "option '--log' needs a file name"},
      {{"-m"}, "option '-m' needs a value"},
      {{"--move-to="}, "option '--move-to=' needs a directory"},
      {{"-m", "a", "--move-to=b"}, "option '--move-to' given twice"},
      // Each option once: a second value would silently win over the first.
      {{"-C", "first", "-C", "second"}, "option '-C' given twice"},
      {{"--directory=first", "-Csecond"}, "option '-C' given twice"},
      {{"-C", "first", "--dir", "second"}, "option '--directory' given twice"},
      {{"--log=a.log", "--log=b.log"}, "option '--log' given twice"},
      {{"--min-age=5", "--min=10"}, "option '--min-age' given twice"},
      {{"-n", "--dry-run"}, "option '--dry-run' given twice"},
      {{"-nn"}, "option '-n' given twice"},
  };
  for (const auto& [arguments, line] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const CommandLine command = parse(arguments);
    // EXPECT and not ASSERT, so one wrong row does not hide the results of the rows after it.
    EXPECT_EQ(command.action, CommandLine::Action::refuse);
    // The table holds just the part that differs; the program name in front and the hint and line
    // feed behind are the same for each refusal.
    EXPECT_EQ(command.message, "tiksweep: " + line + " (try 'tiksweep --help')\n");
  }
}

}  // namespace
}  // namespace tiksweep

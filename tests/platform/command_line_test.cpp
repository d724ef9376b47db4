/*
 * Feeds argument lists to the command line parser and checks the action it chooses, the option
 * values it collects and the message it gives. The helper parse builds an argv like the one main
 * receives, and the tests are tables run through it. Valid lines end in run, showHelp or
 * showVersion; the rest end in refuse, with a message of one line that names the culprit. The
 * parser rests on getopt_long, which keeps its place between calls, so parsing repeatedly in one
 * process is itself part of what is checked.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tiksweep {
namespace {

// The arguments are taken by value because argv needs writable characters. They die when parse
// returns, so the CommandLine must hold its own copies of what it keeps.
CommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tiksweep");
  std::vector<char*> argv;
  // The pointers are collected only after the program name is inserted, since the insertion can
  // move the strings.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // As for main, argv ends with a null pointer that argc does not count: {"-n"} gives argc 2 and
  // three pointers.
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, NoArgumentsRuns) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::run);
  EXPECT_EQ(parse({"--"}).action, CommandLine::Action::run);
}

TEST(CommandLine, HelpAndVersionOnlyPrint) {
  // "--he" is a shortened long option, accepted because it fits only one name.
  for (const char* help : {"-h", "--help", "--he"}) {
    const CommandLine command = parse({help});
    EXPECT_EQ(command.action, CommandLine::Action::showHelp) << help;
    EXPECT_NE(command.message.find("current directory"), std::string::npos);
    EXPECT_NE(command.message.find("Tiksweep.$$$"), std::string::npos);
    EXPECT_NE(command.message.find("*.TIC"), std::string::npos);
    EXPECT_NE(command.message.find("Exit status"), std::string::npos);
  }
  const CommandLine version = parse({"--version"});
  EXPECT_EQ(version.action, CommandLine::Action::showVersion);
  // As GNU tools give it: the version, the copyright, the licence.
  EXPECT_EQ(version.message, std::string("tiksweep ") + TIKSWEEP_VERSION +
                "\n"
                "Copyright (c) 2026 The Tiksweep Developers.\n"
                "License MIT: <https://opensource.org/license/mit>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST(CommandLine, MinimumAgeTakesWholeSecondsUpToADay) {
  // No option gives no value, which differs from an explicit 0. Leading zeros are allowed, 86400
  // is the last value accepted, and of two settings the later wins.
  const std::pair<std::vector<std::string>, std::optional<int>> valid[] = {
      {{}, std::nullopt},
      {{"--min-age=0"}, 0},
      {{"--min-age=60"}, 60},
      {{"--min-age", "86400"}, 86400},
      {{"--min-age=007"}, 7},
      {{"--min=5"}, 5},
      {{"--min-age=1", "--min-age=2"}, 2},
  };
  for (const auto& [arguments, seconds] : valid) {
    const CommandLine command = parse(arguments);
    EXPECT_EQ(command.action, CommandLine::Action::run) << command.message;
    EXPECT_EQ(command.minimumAgeSeconds, seconds);
  }
}

// Each valid command line, alone and combined, with what it asks for.
TEST(CommandLine, TheOptionsOfARunAreTakenInAnyOrderAndCombination) {
  struct Case {
    std::vector<std::string> arguments;
    bool dryRun;
    std::optional<std::string> directory, logFile;
    std::optional<int> minimumAge;
  };
  // The fields after the arguments are dry run, directory, log file and minimum age; empty braces
  // stand for an option not given. "-nC q" bundles two short options, the second taking the next
  // argument as its value.
  const Case cases[] = {
      {{}, false, {}, {}, {}},
      {{"-n"}, true, {}, {}, {}},
      {{"--dry-run"}, true, {}, {}, {}},
      {{"--dry"}, true, {}, {}, {}},
      {{"-C", "/var/spool/out"}, false, "/var/spool/out", {}, {}},
      {{"-C/var/spool/out"}, false, "/var/spool/out", {}, {}},
      {{"--directory=queue"}, false, "queue", {}, {}},
      {{"--directory", "queue"}, false, "queue", {}, {}},
      {{"--log=run.log"}, false, {}, "run.log", {}},
      {{"--log", "/var/log/t.log"}, false, {}, "/var/log/t.log", {}},
      {{"-nC", "q"}, true, "q", {}, {}},
      {{"-C", "q", "-n", "--min-age=60", "--log=l"}, true, "q", "l", 60},
      {{"--log=l", "--min-age", "5", "--directory=q", "--dry-run", "--"}, true, "q", "l", 5},
      {{"-C", "first", "-C", "second"}, false, "second", {}, {}},
      // A value is taken as it is, even when it looks like an option.
      {{"-C", "-n"}, false, "-n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine command = parse(c.arguments);
    ASSERT_EQ(command.action, CommandLine::Action::run) << command.message;
    EXPECT_EQ(command.dryRun, c.dryRun);
    EXPECT_EQ(command.directory, c.directory);
    EXPECT_EQ(command.logFile, c.logFile);
    EXPECT_EQ(command.minimumAgeSeconds, c.minimumAge);
  }
}

TEST(CommandLine, AnythingElseIsRefusedWithOneLineNamingIt) {
  // The second string must occur in the message. A shortened option is reported by its full name,
  // so "--dry=1" names '--dry-run'. Help and version do not win over a later mistake: "-hx" is
  // refused for its x.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "'-x'"},
      {{"--force"}, "'--force'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"--dry-run=1"}, "option '--dry-run' takes no value"},
      {{"--dry=1"}, "option '--dry-run' takes no value"},
      {{"--dry-run="}, "option '--dry-run' takes no value"},
      {{"--force=1"}, "'--force=1'"},
      {{"-hx"}, "'-x'"},
      {{"queue"}, "'queue'"},
      {{"--help", "queue"}, "'queue'"},
      {{"--", "-h"}, "'-h'"},
      {{"--version", "--bogus"}, "'--bogus'"},
      {{"--min-age=86401"}, "'86401'"},
      {{"--min-age=-1"}, "'-1'"},
      {{"--min-age=60s"}, "'60s'"},
      {{"--min-age= 60"}, "' 60'"},
      {{"--min-age=0x3C"}, "'0x3C'"},
      {{"--min-age=99999999999999999999"}, "'99999999999999999999'"},
      {{"--min-age="}, "''"},
      {{"--min-age"}, "'--min-age'"},
      {{"--min-age=60", "queue"}, "'queue'"},
      {{"-C"}, "'-C'"},
      {{"--directory"}, "'--directory'"},
      {{"--directory="}, "'--directory='"},
      {{"-C", ""}, "'-C'"},
      {{"--log"}, "'--log'"},
      {{"--log="}, "'--log='"},
      {{"--log", ""}, "'--log'"},
      {{"-n", "queue"}, "'queue'"},
      {{"-C", "queue", "--", "-n"}, "'-n'"},
  };
  for (const auto& [arguments, named] : cases) {
    // Twice, so that getopt_long's remembered place cannot leak from one parse to the next.
    for (int round = 0; round < 2; ++round) {
      const CommandLine command = parse(arguments);
      EXPECT_EQ(command.action, CommandLine::Action::refuse) << named;
      EXPECT_NE(command.message.find(named), std::string::npos) << command.message;
      // The first line feed must be the last byte. A message without one fails too, since find
      // then gives npos.
      EXPECT_EQ(command.message.find('\n'), command.message.size() - 1) << "one line";
    }
  }
}

}  // namespace
}  // namespace tiksweep

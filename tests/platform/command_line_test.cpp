#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tiksweep {
namespace {

CommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tiksweep");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, NoArgumentsRuns) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::run);
  EXPECT_EQ(parse({"--"}).action, CommandLine::Action::run);
}

TEST(CommandLine, HelpAndVersionOnlyPrint) {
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
  EXPECT_EQ(version.message, std::string("tiksweep ") + TIKSWEEP_VERSION + "\n");
}

TEST(CommandLine, AnythingElseIsRefusedWithOneLineNamingIt) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "'-x'"},
      {{"--force"}, "'--force'"},
      {{"--help=yes"}, "'--help=yes'"},
      {{"-hx"}, "'-x'"},
      {{"queue"}, "'queue'"},
      {{"--help", "queue"}, "'queue'"},
      {{"--", "-h"}, "'-h'"},
      {{"--version", "--bogus"}, "'--bogus'"},
  };
  for (const auto& [arguments, named] : cases) {
    // Twice, so that getopt_long's remembered place cannot leak from one parse to the next.
    for (int round = 0; round < 2; ++round) {
      const CommandLine command = parse(arguments);
      EXPECT_EQ(command.action, CommandLine::Action::refuse) << named;
      EXPECT_NE(command.message.find(named), std::string::npos) << command.message;
      EXPECT_EQ(command.message.find('\n'), command.message.size() - 1) << "one line";
    }
  }
}

}  // namespace
}  // namespace tiksweep

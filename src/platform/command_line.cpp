#include "platform/command_line.h"

#include <getopt.h>

#include <utility>
#include <vector>

#include "platform/program_arguments.h"
#include "platform/usage_text.h"

namespace tiksweep {

namespace {

constexpr char kProgramName[] = "tiksweep";

enum : int { kVersionOption = 1000, kMinimumAgeOption, kLogOption };

std::string versionText() {
  return std::string("tiksweep ") + TIKSWEEP_VERSION +
         "\n"
         "Copyright (c) 2026 The Tiksweep Developers.\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

CommandLine only(CommandLine::Action action, std::string message) {
  CommandLine command;
  command.action = action;
  command.message = std::move(message);
  return command;
}

CommandLine refusal(const std::string& what) {
  return only(CommandLine::Action::refuse,
              std::string(kProgramName) + ": " + what + " (try 'tiksweep --help')\n");
}

// Decimal digits only, so that "60s", "-1", " 60" or "0x3C" are refused rather than guessed at.
bool parseSeconds(const char* text, int& seconds) {
  if (text == nullptr || *text == '\0') return false;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMaxMinimumAgeSeconds) return false;
  }
  seconds = static_cast<int>(value);
  return true;
}

// The option spelt out ("--dry-run") when taken gave a value to a long option that takes none
// ("--dry-run=1", "--dry=1"); else empty. getopt_long has then set optopt to that option's
// value, but refuses the argument in a way of its own: glibc's as an unknown option, MinGW's
// as a missing value.
std::string optionGivenAValue(const option* options, const std::string& taken) {
  if (taken.rfind("--", 0) != 0 || taken.find('=') == std::string::npos) return {};
  for (const option* known = options; known->name != nullptr; ++known)
    if (known->has_arg == no_argument && known->val == optopt) return std::string("--") + known->name;
  return {};
}

}  // namespace

CommandLine parseProgramCommandLine(int argc, char* argv[]) {
  ProgramArguments arguments = programArguments(argc, argv);
  if (arguments.uncarried)
    return refusal("argument '" + *arguments.uncarried +
                   "' holds characters this console's code page cannot carry");
  std::vector<char*> values;
  for (std::string& value : arguments.values) values.push_back(value.data());
  values.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.values.size()), values.data());
}

CommandLine parseCommandLine(int argc, char* argv[]) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"min-age", required_argument, nullptr, kMinimumAgeOption},
      {"dry-run", no_argument, nullptr, 'n'},
      {"directory", required_argument, nullptr, 'C'},
      {"log", required_argument, nullptr, kLogOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long keeps its place between calls; 0 makes it start afresh. Its own messages are
  // off so that exactly one line names what was refused; the leading ':' tells a missing value
  // apart from an unknown option.
  optind = 0;
  opterr = 0;
  bool help = false;
  bool version = false;
  CommandLine command;
  for (;;) {
    const int option = getopt_long(argc, argv, "+:hnC:", kOptions, nullptr);
    if (option == -1) break;
    // The argument just taken, as typed.
    const std::string taken = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (option == 'h') {
      help = true;
    } else if (option == kVersionOption) {
      version = true;
    } else if (option == 'n') {
      command.dryRun = true;
    } else if (option == 'C' || option == kLogOption) {
      if (*optarg == '\0') {
        // What was typed when it was the option itself ("--log="); else the option's letter.
        const std::string named = taken.rfind("--", 0) == 0 ? taken
                                  : option == 'C'            ? std::string("-C")
                                                             : std::string("--log");
        return refusal("option '" + named + "' needs a " +
                       (option == 'C' ? "directory" : "file name"));
      }
      (option == 'C' ? command.directory : command.logFile) = optarg;
    } else if (option == kMinimumAgeOption) {
      int seconds = 0;
      if (!parseSeconds(optarg, seconds))
        return refusal("invalid --min-age '" + std::string(optarg) +
                       "': give whole seconds from 0 to 86400");
      command.minimumAgeSeconds = seconds;
    } else if (const std::string named = optionGivenAValue(kOptions, taken); !named.empty()) {
      return refusal("option '" + named + "' takes no value");
    } else if (option == ':') {
      // A short option missing its value is the letter in optopt; a long one, what was typed.
      const std::string named =
          taken.rfind("--", 0) == 0 ? taken : std::string("-") + static_cast<char>(optopt);
      return refusal("option '" + named + "' needs a value");
    } else {
      // A refused long option is the whole argument just taken (optopt then holds the option's
      // value, not what was typed); a refused short option is the letter in optopt.
      const std::string named = taken.rfind("--", 0) == 0
                                    ? taken
                                    : std::string("-") + static_cast<char>(optopt);
      return refusal("unrecognized option '" + named + "'");
    }
  }
  if (optind < argc)
    return refusal("unexpected argument '" + std::string(argv[optind]) + "': it takes options only");
  if (help) return only(CommandLine::Action::showHelp, std::string(usageText()));
  if (version) return only(CommandLine::Action::showVersion, versionText());
  return command;
}

}  // namespace tiksweep

#include "app/command_line.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program_texts.h"
#include "platform/program_arguments.h"

namespace tiksweep {

namespace {

enum class OptionId { help, version, minimumAge, dryRun, directory, log, moveTo };

struct Option {
  std::string_view name;  // the long form, without "--"
  char letter;            // the short form; 0 for none
  bool takesValue;
  OptionId id;
};

constexpr Option kOptions[] = {
    {"help", 'h', false, OptionId::help},
    {"version", 0, false, OptionId::version},
    {"min-age", 0, true, OptionId::minimumAge},
    {"dry-run", 'n', false, OptionId::dryRun},
    {"directory", 'C', true, OptionId::directory},
    {"log", 0, true, OptionId::log},
    {"move-to", 'm', true, OptionId::moveTo},
};

// A command line that ends the program without a run: a text to print, or a refusal.
CommandLine ending(CommandLine::Action action, std::string message) {
  CommandLine command;
  command.action = action;
  command.message = std::move(message);
  return command;
}

CommandLine refusal(const std::string& what) {
  return ending(CommandLine::Action::refuse, "tiksweep: " + what + " (try 'tiksweep --help')\n");
}

// Decimal digits only, so that "60s", "-1", " 60" or "0x3C" are refused rather than guessed at.
bool parseSeconds(std::string_view text, int& seconds) {
  if (text.empty()) return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > kMaxMinimumAgeSeconds) return false;
  }
  seconds = static_cast<int>(value);
  return true;
}

// The option a long name names: the one spelt so, else the only one it begins; nothing when
// it begins none, or several.
const Option* longOption(std::string_view name) {
  const Option* found = nullptr;
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
    if (option.name.starts_with(name)) {
      if (found != nullptr) return nullptr;
      found = &option;
    }
  }
  return found;
}

const Option* shortOption(char letter) {
  for (const Option& option : kOptions)
    if (option.letter != 0 && option.letter == letter) return &option;
  return nullptr;
}

class Parser {
 public:
  explicit Parser(std::span<char* const> arguments) : arguments_(arguments) {}

  CommandLine parse() {
    while (next_ < arguments_.size() && !refused_) {
      const std::string_view argument = arguments_[next_++];
      if (argument == "--") break;
      if (argument.size() < 2 || argument[0] != '-') {
        --next_;
        break;
      }
      if (argument.starts_with("--"))
        takeLong(argument);
      else
        takeShorts(argument);
    }
    if (refused_) return std::move(command_);
    if (next_ < arguments_.size())
      return refusal("unexpected argument '" + std::string(arguments_[next_]) +
                     "': it takes options only");
    if (help_) return ending(CommandLine::Action::showHelp, usageText());
    if (version_) return ending(CommandLine::Action::showVersion, versionText());
    return std::move(command_);
  }

 private:
  // "--name", "--name=value" or "--name value"; typed is the option as given, value and all.
  void takeLong(std::string_view typed) {
    const std::string_view body = typed.substr(2);
    const std::size_t equals = body.find('=');
    const Option* option = longOption(body.substr(0, equals));
    if (option == nullptr) return refuse("unrecognized option '" + std::string(typed) + "'");
    if (!option->takesValue) {
      if (equals != std::string_view::npos)
        return refuse("option '--" + std::string(option->name) + "' takes no value");
      return take(*option, typed, {});
    }
    if (equals != std::string_view::npos) return take(*option, typed, body.substr(equals + 1));
    if (next_ == arguments_.size())
      return refuse("option '" + std::string(typed) + "' needs a value");
    take(*option, typed, arguments_[next_++]);
  }

  // "-n", "-nC DIR", "-CDIR": letters up to the first that takes a value, which takes the rest
  // of the argument or, when that is empty, the next one.
  void takeShorts(std::string_view typed) {
    for (std::size_t at = 1; at < typed.size() && !refused_; ++at) {
      const std::string letter = std::string("-") + typed[at];
      const Option* option = shortOption(typed[at]);
      if (option == nullptr) return refuse("unrecognized option '" + letter + "'");
      if (!option->takesValue) {
        take(*option, letter, {});
        continue;
      }
      if (at + 1 < typed.size()) return take(*option, letter, typed.substr(at + 1));
      if (next_ == arguments_.size()) return refuse("option '" + letter + "' needs a value");
      return take(*option, letter, arguments_[next_++]);
    }
  }

  void take(const Option& option, std::string_view typed, std::string_view value) {
    // A second value would silently win over the first: a scheduler's line that names two
    // directories, or two logs, is a mistake to say, not to guess at.
    const auto once = static_cast<unsigned>(1u << static_cast<unsigned>(option.id));
    if (option.id != OptionId::help && option.id != OptionId::version) {
      if ((given_ & once) != 0) {
        const std::string shown = typed.starts_with("--")
                                      ? "--" + std::string(option.name)
                                      : std::string(typed.substr(0, 2));
        return refuse("option '" + shown + "' given twice");
      }
      given_ |= once;
    }
    switch (option.id) {
      case OptionId::help: help_ = true; return;
      case OptionId::version: version_ = true; return;
      case OptionId::dryRun: command_.run.dryRun = true; return;
      case OptionId::minimumAge:
        if (!parseSeconds(value, command_.run.minimumAgeSeconds))
          refuse("invalid --min-age '" + std::string(value) +
                 "': give whole seconds from 0 to 86400");
        return;
      case OptionId::directory:
      case OptionId::log:
      case OptionId::moveTo:
        // An empty name would be taken by the system as no name at all, or as here.
        if (value.empty())
          return refuse("option '" + std::string(typed) + "' needs a " +
                        (option.id == OptionId::log ? "file name" : "directory"));
        (option.id == OptionId::directory ? command_.directory
         : option.id == OptionId::log     ? command_.logFile
                                          : command_.holdingDirectory) = std::string(value);
        return;
    }
  }

  void refuse(const std::string& what) {
    command_ = refusal(what);
    refused_ = true;
  }

  std::span<char* const> arguments_;
  std::size_t next_ = 1;  // argv[0] names the program
  CommandLine command_;
  bool refused_ = false;
  bool help_ = false;
  bool version_ = false;
  unsigned given_ = 0;  // the options seen so far, one bit each
};

}  // namespace

CommandLine parseCommandLine(int argc, char* argv[]) {
  return Parser(std::span<char* const>(argv, static_cast<std::size_t>(argc))).parse();
}

CommandLine parseProgramCommandLine(int argc, char* argv[]) {
  ProgramArguments arguments = programArguments(argc, argv);
  if (arguments.uncarried)
    return refusal("argument '" + *arguments.uncarried +
                   "' holds characters the system's OEM code page cannot carry");
  std::vector<char*> values;
  for (std::string& value : arguments.values) values.push_back(value.data());
  values.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.values.size()), values.data());
}

}  // namespace tiksweep

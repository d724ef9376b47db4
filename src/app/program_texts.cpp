/*
 * Builds the two texts that end the program without a run. The parser asks for one only after it
 * has read the whole command line without a refusal, and main writes it to standard output. The
 * help is joined in reading order from fixed passages and the system's own parts; the version text
 * needs no such parts. Both functions return a new string that ends with a newline, as
 * CommandLine::message promises, and share no state.
 */
#include "app/program_texts.h"

#include "app/usage_parts.h"

namespace tiksweep {

// When --help and --version are both given, the parser picks this text.
std::string usageText() {
  const UsageParts& parts = systemUsageParts();
  std::string text =
      "Usage: tiksweep [-n] [-C DIR] [-m DIR] [--min-age=SECONDS] [--log=FILE]\n"
      "       tiksweep ";
  // Completes the usage line begun above: "tiksweep " and "--help | -h" give "tiksweep --help |
  // -h", and the next passage opens with the line end.
  text += parts.helpForms;
  text +=
      "\n"
      "       tiksweep --version\n"
      "\n"
      "Delete the orphaned TIC files of a mailer's outbound queue.\n"
      "\n"
      "It works on the queue directory: the current one, or DIR with -C.\n"
      "It reads every queue file (Q-*.*), writes the TIC file names their lines\n"
      "mention to the keep list Tiksweep.$$$ (rewritten by every run and left\n";
  text += parts.description;
  // The range 0 to 86400 is typed out here, in the parser's refusal and in kMaxMinimumAgeSeconds;
  // nothing ties them together, so a new limit means changing all three.
  text +=
      "  -n, --dry-run          do the whole run, keep list included, but delete\n"
      "                         nothing: each TIC file that would go is shown as\n"
      "                         ORPHANED and counted as Number Orphaned\n"
      "  -C, --directory=DIR    work in DIR instead of the current directory\n"
      "  -m, --move-to=DIR      move each TIC file that would be deleted into DIR's\n"
      "                         subdirectory named for the run's date (2026-12-25,\n"
      "                         made when missing), never replacing a file there:\n"
      "                         a name taken gets .1, .2, ...; shown as MOVING and\n"
      "                         counted as Number Moved. DIR (named from where\n"
      "                         tiksweep was started) must be on the queue\n"
      "                         directory's file system: the run first tries a\n"
      "                         move there and is refused, touching nothing, when\n"
      "                         it fails\n"
      "      --min-age=SECONDS  keep every TIC file written less than SECONDS before\n"
      "                         the run started, or since (0 to 86400, default 60)\n"
      "      --log=FILE         append lines to FILE (named from where tiksweep was\n"
      "                         started, before -C), each with the local time and\n"
      "                         its offset from UTC, the process id and one event:\n"
      "                         start, deleted, moved, failed, gone, too-new,\n"
      "                         in-use, orphaned (a dry run), stopped, and at\n"
      "                         every end 'end:' with the counts and the exit\n"
      "                         status\n";
  // Falls inside the option list, so the part has to keep its column layout and bring its own line
  // end.
  text += parts.helpOption;
  text +=
      "      --version          show the version and exit\n"
      "\n";
  text += parts.afterwords;
  return text;
}

std::string versionText() {
  // Starting from a std::string makes each + append to a string; two bare literals cannot be
  // added.
  return std::string("tiksweep ") + TIKSWEEP_VERSION +
         "\n"
         "Copyright (c) 2026 by the Tiksweep Developers.\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tiksweep

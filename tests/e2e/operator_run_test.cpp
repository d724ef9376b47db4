// The operator's options on the built program: a dry run, another directory, the log, and the
// diagnostics on standard error, as a scheduled job and a person at a terminal meet them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/run_outcome.h"
#include "support/tmux_pane.h"

namespace tiksweep::testing {
namespace {

const std::string kCrLf = "\r\n";

void fillQueue(const ScratchDir& dir) {
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("KEEP.TIC", "k");
  dir.write("ORPHAN.TIC", "o");
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A log line: the local date and time, the program and its process, then what happened.
const std::regex kLogLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d tiksweep\[\d+\] (.*))");

// What the log's lines say, each checked for its stamp first.
std::vector<std::string> logged(const std::string& log) {
  std::vector<std::string> said;
  for (const std::string& line : lines(log)) {
    std::smatch match;
    if (!std::regex_match(line, match, kLogLine)) {
      ADD_FAILURE() << "not a log line: " << line;
      continue;
    }
    said.push_back(match[1]);
  }
  EXPECT_TRUE(log.empty() || log.back() == '\n') << "the last line is whole";
  return said;
}

TEST(OperatorRun, ADryRunShowsTheOrphansAndLeavesEveryFile) {
  ScratchDir dir;
  fillQueue(dir);
  dir.write("Tiksweep.$$$", "an earlier run's");
  RunOptions options;
  options.arguments = {kNoMinimumAge, "--dry-run"};
  const ProgramResult result = runBinary(dir.path(), options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, streamBanner() + "Number of Queue Records =  1 " + kCrLf +
                               "Processing Queue Record " + padded("Q-1") + kCrLf +
                               "Keeping TIC File KEEP.TIC" + kCrLf + "ORPHANED TIC File " +
                               padded("ORPHAN.TIC") + kCrLf +
                               "  Total Tics          =  2           " + kCrLf +
                               "  Number Orphaned     =  1 " + kCrLf +
                               "  Number of Tics Kept =  1 " + kCrLf);
  EXPECT_TRUE(dir.exists("ORPHAN.TIC") && dir.exists("KEEP.TIC"));
  EXPECT_EQ(dir.read("Tiksweep.$$$"), padded("KEEP.TIC"));
  EXPECT_EQ(result.errors, "");
}

TEST(OperatorRun, ADirectoryThatCannotBeEnteredIsOneLineAndStatus2) {
  ScratchDir start;
  fillQueue(start);
  const std::string before = start.listing();
  RunOptions options;
  options.arguments = {"-C", start.file("missing")};
  const ProgramResult result = runBinary(start.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "tiksweep: cannot change to the directory '" + start.file("missing") +
                               "': No such file or directory\n");
  EXPECT_EQ(start.listing(), before) << "nothing touched where it started either";
}

// A log that was asked for learns why its run did not start, and with which status.
TEST(OperatorRun, ARunThatCannotEnterItsDirectorySaysSoInItsLog) {
  ScratchDir start, logs;
  RunOptions options;
  options.arguments = {"-C", start.file("missing"), "--log=" + logs.file("run.log")};
  const ProgramResult result = runBinary(start.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(logged(logs.read("run.log")),
            (std::vector<std::string>{
                "stopped: cannot change to the directory '" + start.file("missing") +
                    "': No such file or directory",
                "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, 0 left, status 2"}));
}

// Started elsewhere, as a scheduler starts it: the log's name means what it meant there.
TEST(OperatorRun, WithAnotherDirectoryTheLogIsNamedFromWhereItStarted) {
  ScratchDir start, queue;
  fillQueue(queue);
  RunOptions options;
  options.arguments = {kNoMinimumAge, "-C", queue.path(), "--log=run.log"};
  const ProgramResult result = runBinary(start.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_FALSE(queue.exists("ORPHAN.TIC"));
  EXPECT_TRUE(queue.exists("Tiksweep.$$$"));
  EXPECT_FALSE(queue.exists("run.log"));
  EXPECT_EQ(logged(start.read("run.log")),
            (std::vector<std::string>{"start: " + queue.path() + ", minimum age 0 s, deleting",
                                      "deleted ORPHAN.TIC",
                                      "end: 2 TIC files, 1 deleted, 0 too-new, 0 in-use, 0 failed, 1 left, status 0"}));
}

TEST(OperatorRun, TheScheduledRunOfTheReadmeWorksAsWritten) {
  ScratchDir queue, logs;
  fillQueue(queue);
  const std::string log = logs.file("tiksweep.log");
  const CommandResult result = runIn(
      "/", shellQuote(TIKSWEEP_BINARY) + " -C " + shellQuote(queue.path()) +
               " --min-age=60 --log=" + shellQuote(log) + " >/dev/null");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "") << "nothing to mail";
  // Every file here is younger than a minute, so nothing goes.
  EXPECT_TRUE(queue.exists("ORPHAN.TIC"));
  EXPECT_EQ(logged(logs.read("tiksweep.log")),
            (std::vector<std::string>{"start: " + queue.path() + ", minimum age 60 s, deleting",
                                      "too-new ORPHAN.TIC",
                                      "end: 2 TIC files, 0 deleted, 1 too-new, 0 in-use, 0 failed, 2 left, status 0"}));
}

TEST(OperatorRun, AnErrorStopIsOnStandardErrorAndInTheLog) {
  ScratchDir dir;
  fillQueue(dir);
  dir.write("Q-0001.OUTBOUND", "FILE ORPHAN.TIC\r\n");
  RunOptions options;
  options.arguments = {"--log=" + dir.file("run.log")};
  const ProgramResult result = runBinary(dir.path(), options);
  expectErrorStop(result, "Bad file name");
  EXPECT_EQ(result.errors, "tiksweep: Q-0001.OUTBOUND: Bad file name (error 64)\n");
  EXPECT_EQ(logged(dir.read("run.log")),
            (std::vector<std::string>{"start: " + dir.path() + ", minimum age 60 s, deleting",
                                      "stopped: 64 Bad file name (Q-0001.OUTBOUND)",
                                      "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, "
                                      "0 left, status 1"}));
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

// A log the run would delete, read as a queue file or write its keep list into is refused
// before anything is touched, however its name reaches the queue directory.
TEST(OperatorRun, ALogThatWouldBeOneOfTheRunsFilesIsRefused) {
  ScratchDir queue, start;
  fillQueue(queue);
  queue.makeSymlink("into-queue", queue.path());
  start.makeSymlink("queue-link", queue.path());
  start.makeSymlink("elsewhere.log", queue.file("ORPHAN.TIC"));
  const struct {
    const char* title;
    std::vector<std::string> arguments;  // run in start
    std::string what;
  } cases[] = {
      {"a TIC file named directly", {"-C", queue.path(), "--log=" + queue.file("RUNLOG.TIC")},
       "a TIC file of the queue directory"},
      {"a queue file through -C", {"-C", queue.path(), "--log=" + queue.file("Q-LOG.TXT")},
       "a queue file of the queue directory"},
      {"the keep list", {"-C", queue.path(), "--log=" + queue.file("Tiksweep.$$$")},
       "the keep list of the queue directory"},
      // A keep list left under that spelling would be taken for the keep list.
      {"the keep list in another letter case",
       {"-C", queue.path(), "--log=" + queue.file("tiksweep.$$$")},
       "the keep list of the queue directory"},
      {"a TIC name in any case", {"-C", queue.path(), "--log=" + queue.file("run.tic")},
       "a TIC file of the queue directory"},
      {"through a link to the directory", {"-C", "queue-link", "--log=queue-link/OLD.TIC"},
       "a TIC file of the queue directory"},
      {"the directory reached by another name",
       {"-C", queue.path(), "--log=" + queue.file("into-queue/X.TIC")},
       "a TIC file of the queue directory"},
      {"a link that leads to a TIC file there", {"-C", queue.path(), "--log=elsewhere.log"},
       "a TIC file of the queue directory"},
  };
  const std::string before = queue.listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    RunOptions options;
    options.arguments = c.arguments;
    const ProgramResult result = runBinary(start.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, "");
    const std::string& log = c.arguments.back().substr(6);
    EXPECT_EQ(result.errors, "tiksweep: cannot use the log '" + log + "': it would be " + c.what +
                                 "\n");
    EXPECT_EQ(queue.listing(), before) << "nothing touched";
  }
}

// The file opened decides, not the name it was opened by: a second name of a queue file or a
// TIC file reaches the mailer's own file, and a symbolic link could be turned toward one at any
// moment. Either is refused before anything is written or deleted, whatever the name says.
TEST(OperatorRun, ALogThatIsAnotherNameOfAFileOrALinkIsRefused) {
  ScratchDir queue, other;
  fillQueue(queue);
  queue.write("Q-0001.OUT", "FILE KEEP.TIC\r\n");
  ASSERT_EQ(link(queue.file("Q-0001.OUT").c_str(), other.file("hard.log").c_str()), 0);
  ASSERT_EQ(link(queue.file("ORPHAN.TIC").c_str(), other.file("tic.log").c_str()), 0);
  other.write("plain.log", "an earlier line\n");
  other.makeSymlink("link.log", other.file("plain.log"));
  const struct {
    const char* log;  // in other, which the run is started in
    std::string why;
  } cases[] = {
      {"hard.log", "2 links"},
      {"tic.log", "2 links"},
      {"link.log", "a symbolic link"},
  };
  const std::string queueBefore = queue.listing();
  const std::string otherBefore = other.listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    RunOptions options;
    options.arguments = {kNoMinimumAge, "-C", queue.path(), std::string("--log=") + c.log};
    const ProgramResult result = runBinary(other.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors,
              std::string("tiksweep: cannot open the log '") + c.log + "': " + c.why + "\n");
    EXPECT_EQ(queue.listing(), queueBefore) << "nothing deleted, no byte added";
    EXPECT_EQ(other.listing(), otherBefore);
  }
  // The file the link led to is a log like any other when named itself.
  RunOptions options;
  options.arguments = {kNoMinimumAge, "-C", queue.path(), "--log=plain.log"};
  const ProgramResult result = runBinary(other.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(logged(other.read("plain.log").substr(16)),
            (std::vector<std::string>{"start: " + queue.path() + ", minimum age 0 s, deleting",
                                      "deleted ORPHAN.TIC",
                                      "end: 2 TIC files, 1 deleted, 0 too-new, 0 in-use, 0 failed, 1 left, status 0"}));
}

// A log that names nothing yet is made where its name stands, never where a link points; one
// that holds earlier runs' lines keeps them, before the new ones.
TEST(OperatorRun, TheLogIsAppendedToAndNeverMadeThroughALink) {
  ScratchDir queue, logs;
  fillQueue(queue);
  logs.makeSymlink("dangling.log", logs.file("made-elsewhere.log"));
  RunOptions options;
  options.arguments = {kNoMinimumAge, "-C", queue.path(), "--log=" + logs.file("dangling.log")};
  ProgramResult result = runBinary(logs.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors, "tiksweep: cannot open the log '" + logs.file("dangling.log") +
                               "': a symbolic link to a file that does not exist\n");
  EXPECT_FALSE(logs.exists("made-elsewhere.log"));
  EXPECT_TRUE(queue.exists("ORPHAN.TIC"));

  logs.write("run.log", "an earlier line\n");
  options.arguments = {kNoMinimumAge, "-C", queue.path(), "--log=" + logs.file("run.log")};
  result = runBinary(logs.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  const std::string log = logs.read("run.log");
  EXPECT_EQ(log.rfind("an earlier line\n", 0), 0u) << log;
  EXPECT_EQ(logged(log.substr(16)),
            (std::vector<std::string>{"start: " + queue.path() + ", minimum age 0 s, deleting",
                                      "deleted ORPHAN.TIC",
                                      "end: 2 TIC files, 1 deleted, 0 too-new, 0 in-use, 0 failed, 1 left, status 0"}));
}

// Root may delete anything, so the refusal is met as another user: the directory is not theirs
// to change, but the keep list (left by an earlier run) and the log are theirs to write.
TEST(OperatorRun, AFailedDeletionIsLoggedAndToldWithTheSystemsReason) {
  std::string reason;
  if (!unprivilegedUserCanRunProgram(&reason)) GTEST_SKIP() << reason;
  ScratchDir dir, logs;
  fillQueue(dir);
  dir.write("Tiksweep.$$$", "");
  dir.setMode("Tiksweep.$$$", 0666);
  dir.setMode("", 0755);
  logs.setMode("", 0777);
  RunOptions options;
  options.asUnprivilegedUser = true;
  options.arguments = {kNoMinimumAge, "--log=" + logs.file("run.log")};
  const ProgramResult result = runBinary(dir.path(), options);
  EXPECT_EQ(result.exitStatus, 1) << "the sweep went on, but a scheduler must learn of it";
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  EXPECT_NE(result.output.find("DELETING TIC File " + padded("ORPHAN.TIC")), std::string::npos);
  EXPECT_TRUE(result.output.ends_with(streamTotals(2, 0, 1))) << result.output;
  EXPECT_EQ(result.errors, "tiksweep: cannot delete ORPHAN.TIC: Permission denied\n");
  EXPECT_EQ(logged(logs.read("run.log")),
            (std::vector<std::string>{"start: " + dir.path() + ", minimum age 0 s, deleting",
                                      "failed ORPHAN.TIC: Permission denied",
                                      "end: 2 TIC files, 0 deleted, 0 too-new, 0 in-use, 1 failed, 2 left, status 1"}));
}

// A run killed in the middle of its deletions leaves whole lines only, one for every file it
// deleted but perhaps the very last (killed between the deletion and its line), and no end.
TEST(OperatorRun, AKilledRunLeavesALogTrueUpToItsLastDeletion) {
  ScratchDir dir;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("KEEP.TIC", "k");
  std::set<std::string> orphans;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "O" + std::to_string(i) + ".TIC";
    orphans.insert(name);
    dir.write(name, "");
  }
  letFileClockPass(dir.path());
  const std::string log = dir.file("run.log");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const std::string logOption = "--log=" + log;
    execl(TIKSWEEP_BINARY, TIKSWEEP_BINARY, kNoMinimumAge, logOption.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until it has deleted a few, then SIGTERM.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lines(dir.read("run.log")).size() < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::vector<std::string> said = logged(dir.read("run.log"));
  ASSERT_GE(said.size(), 20u);
  EXPECT_EQ(said.front(), "start: " + dir.path() + ", minimum age 0 s, deleting");
  said.erase(said.begin());
  std::set<std::string> logged;
  for (const std::string& line : said) {
    ASSERT_EQ(line.rfind("deleted ", 0), 0u) << line << ": only deletions, no end of a run";
    logged.insert(line.substr(8));
  }
  std::size_t gone = 0;
  for (const std::string& orphan : orphans) {
    if (dir.exists(orphan)) {
      EXPECT_EQ(logged.count(orphan), 0u) << orphan << " is logged but still there";
    } else {
      ++gone;
    }
  }
  EXPECT_LE(gone - logged.size(), 1u) << "deleted files missing from the log";
  EXPECT_TRUE(dir.exists("KEEP.TIC"));
}

// On the terminal that shows the full-screen report, standard error would write over it: there
// its line waits until the terminal is handed back, and stands under the report. Sent to a
// file, the line is there.
TEST(OperatorRun, AtTheTerminalStandardErrorWaitsForTheScreenToBeHandedBack) {
  SKIP_WITHOUT_TMUX();
  const std::string kDiagnostic = "tiksweep: Q-0001.OUTBOUND: Bad file name (error 64)";
  for (const bool errorToFile : {false, true}) {
    SCOPED_TRACE(errorToFile ? "standard error to a file" : "standard error on the terminal");
    ScratchDir dir;
    fillQueue(dir);
    dir.write("Q-0001.OUTBOUND", "FILE ORPHAN.TIC\r\n");
    TmuxPane pane(80, 25);
    const std::string errors = pane.scratch() + "/errors";
    pane.start(shellQuote(TIKSWEEP_BINARY) + " </dev/null" +
                   (errorToFile ? " 2>" + shellQuote(errors) : std::string()),
               dir.path());
    ASSERT_TRUE(pane.waitForExit());
    EXPECT_EQ(pane.exitStatus(), 1);
    const ShownCells cells = pane.capture();
    int report = 0, diagnostic = 0;
    for (int row = 1; row <= 25; ++row) {
      const std::string text = rowText(cells, row);
      if (text.find("Bad file name in module TIKSWEEP") != std::string::npos) report = row;
      if (text.find("tiksweep: ") != std::string::npos) diagnostic = row;
    }
    EXPECT_EQ(report, 5);
    if (errorToFile) {
      EXPECT_EQ(diagnostic, 0);
      EXPECT_EQ(runIn("/", "cat " + shellQuote(errors)).out, kDiagnostic + "\n");
    } else {
      EXPECT_EQ(diagnostic, 6);
      EXPECT_EQ(rowText(cells, 6, 1, static_cast<int>(kDiagnostic.size())), kDiagnostic);
    }
  }
}

// The preview as a person sees it; the word's colours are checked line by line in-process.
TEST(OperatorRun, ADryRunAtTheTerminalEndsOnThePreviewScreen) {
  SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  fillQueue(dir);
  TmuxPane pane(80, 25);
  pane.start(shellQuote(TIKSWEEP_BINARY) + " --min-age=0 --dry-run", dir.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  const ShownCells cells = pane.capture();
  EXPECT_EQ(rowText(cells, 8, 21, 49), "Number of Queue Records =  1 ");
  EXPECT_EQ(rowText(cells, 12, 21, 57), "  Total Tics          =  2           ");
  EXPECT_EQ(rowText(cells, 13, 21, 47), "  Number Orphaned     =  1 ");
  EXPECT_EQ(rowText(cells, 14, 21, 47), "  Number of Tics Kept =  1 ");
  EXPECT_EQ(cells[12][20].background, 4) << "bright white on blue";
  EXPECT_EQ(pane.cursor().row, 15);
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing

// The log's opening on the fake platform: which logs are refused, in what words, and that a
// refused one is given back with nothing written into it.
#include "run/log_check.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runfiles/run_log.h"
#include "support/fake_file_system.h"
#include "support/fake_system.h"

namespace tiksweep::testing {
namespace {

// A platform whose names mislead: what the name of a log seems to reach, before the opening,
// is some other directory, as when a directory is renamed or a link replaced between a check
// by name and the opening. The opening itself still finds the file where it is.
class ShiftingNames : public FakeFileSystem {
 public:
  RequestStatus locate(std::string_view name, FileIdentity& directory,
                       std::string& baseName) override {
    directory = FileIdentity{1, 2};
    baseName.assign(name);
    return RequestStatus::success();
  }
};

TEST(LogCheck, ALogIsRefusedForWhatTheOpenedFileIsNotForItsName) {
  const struct {
    const char* title;
    void (*setUp)(FakeFileSystem&);
    const char* log;
    std::string refusal;
  } cases[] = {
      {"a second name of a queue file",
       [](FakeFileSystem& f) { f.setLinks("hard.log", 2); }, "hard.log",
       "cannot open the log 'hard.log': 2 links"},
      {"a symbolic link to a file",
       [](FakeFileSystem& f) { f.addSymlink("link.log", "Q-0001.OUT"); }, "link.log",
       "cannot open the log 'link.log': a symbolic link"},
      {"a symbolic link that leads nowhere",
       [](FakeFileSystem& f) { f.addSymlink("link.log", "MISSING"); }, "link.log",
       "cannot open the log 'link.log': a symbolic link to a file that does not exist"},
      {"a TIC file the name check missed", [](FakeFileSystem&) {}, "RUN.TIC",
       "cannot use the log 'RUN.TIC': it would be a TIC file of the queue directory"},
      {"a queue file the name check missed", [](FakeFileSystem&) {}, "Q-0001.OUT",
       "cannot use the log 'Q-0001.OUT': it would be a queue file of the queue directory"},
      {"the keep list the name check missed", [](FakeFileSystem&) {}, "Tiksweep.$$$",
       "cannot use the log 'Tiksweep.$$$': it would be the keep list of the queue directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ShiftingNames fs;
    fs.addFile("Q-0001.OUT", "FILE A.TIC\r\n");
    fs.addFile("hard.log", "FILE A.TIC\r\n");
    fs.addFile("RUN.TIC", "tic");
    fs.addFile("Tiksweep.$$$", "keep");
    c.setUp(fs);
    const auto before = fs.names();
    FakeSystem system;
    RunLog log(fs, system);
    EXPECT_EQ(openRunLog(log, fs, c.log, "."), std::optional<std::string>(c.refusal));
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(fs.openHandles(), 0) << "the file opened is given back";
    EXPECT_EQ(fs.calls(Request::write), 0);
    EXPECT_EQ(fs.names(), before) << "nothing made, nothing removed";
    EXPECT_EQ(fs.contents("Q-0001.OUT"), "FILE A.TIC\r\n");
    EXPECT_EQ(fs.contents("hard.log"), "FILE A.TIC\r\n");
  }
}

// The check by name comes first, so that a missing log is never made among the run's files.
TEST(LogCheck, AMissingLogNamedLikeARunFileIsRefusedBeforeItIsMade) {
  FakeFileSystem fs;
  FakeSystem system;
  RunLog log(fs, system);
  EXPECT_EQ(openRunLog(log, fs, "NEW.TIC", "."),
            std::optional<std::string>(
                "cannot use the log 'NEW.TIC': it would be a TIC file of the queue directory"));
  EXPECT_FALSE(fs.exists("NEW.TIC"));
  EXPECT_EQ(fs.calls(Request::openForAppend), 0);
}

TEST(LogCheck, AnOrdinaryLogIsOpenedOrMadeAndKeepsItsLines) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "there" : "missing");
    FakeFileSystem fs;
    if (exists) fs.addFile("run.log", "earlier\n");
    FakeSystem system;
    RunLog log(fs, system);
    EXPECT_EQ(openRunLog(log, fs, "run.log", "."), std::nullopt);
    ASSERT_TRUE(log.isOpen());
    EXPECT_EQ(log.place().baseName, "run.log");
    EXPECT_EQ(log.line("a line"), std::nullopt);
    EXPECT_EQ(fs.contents("run.log"), std::string(exists ? "earlier\n" : "") +
                                          "2026-12-22T05:20:11+01:00 tiksweep[1234] a line\n");
  }
}

}  // namespace
}  // namespace tiksweep::testing

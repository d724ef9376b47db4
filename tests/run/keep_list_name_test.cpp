// Which file a run takes for its keep list where names are compared byte for byte: the one of
// that very name, or else the one the Windows build would open under that name, so that a run
// of either build beside the other locks the same file. Whole runs in-process on the fake.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/name_slots.h"
#include "support/run_fixture.h"

namespace tiksweep::testing {
namespace {

class KeepListName : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    addQueueKeeping({"A.TIC"});
    fs.addFile("ORPHAN.TIC");
  }
  // The directory's names that are no queue file and no TIC file, in its order.
  std::vector<std::string> otherNames() const {
    std::vector<std::string> names;
    for (const std::string& name : fs.names())
      if (name != "Q-1" && name != "A.TIC" && name != "ORPHAN.TIC") names.push_back(name);
    return names;
  }
};

TEST_F(KeepListName, TheRunTakesTheKeepListUnderTheSpellingTheDirectoryHolds) {
  struct Case {
    std::vector<std::string> before;  // in the directory's order, each holding "old"
    std::vector<std::string> after;   // the names then, in the directory's order
    std::string keepList;             // the one that holds the run's slots
  };
  const Case cases[] = {
      {{}, {"Tiksweep.$$$"}, "Tiksweep.$$$"},
      {{"tiksweep.$$$"}, {"tiksweep.$$$"}, "tiksweep.$$$"},
      {{"TIKSWEEP.$$$", "tiksweep.$$$"}, {"TIKSWEEP.$$$", "tiksweep.$$$"}, "TIKSWEEP.$$$"},
      {{"tiksweep.$$$", "Tiksweep.$$$"}, {"tiksweep.$$$", "Tiksweep.$$$"}, "Tiksweep.$$$"},
      // Names that equal it in no spelling are no keep list.
      {{"tiksweep.$$", "tiksweep.$$$.old", "tiksweep.$$$ "},
       {"tiksweep.$$", "tiksweep.$$$.old", "tiksweep.$$$ ", "Tiksweep.$$$"},
       "Tiksweep.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepList + " after " + std::to_string(c.before.size()) + " names");
    startAfresh();
    for (const std::string& name : c.before) fs.addFile(name, "old");
    EXPECT_EQ(run(), 0) << terminal.output;
    EXPECT_EQ(otherNames(), c.after);
    for (const std::string& name : c.after)
      EXPECT_EQ(fs.contents(name), name == c.keepList ? padded("A.TIC") : "old") << name;
    EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
  }
}

// A Windows run beside this one holds its lock on the file it opened as Tiksweep.$$$, which is
// tiksweep.$$$ there: this run must meet that lock, not make a file of its own to lock.
TEST_F(KeepListName, AKeepListOfAnotherSpellingLockedElsewhereStopsTheRunWith70) {
  fs.addFile("tiksweep.$$$", padded("OLD.TIC"));
  fs.setLockedElsewhere("tiksweep.$$$", true);
  EXPECT_EQ(run(), 1);
  EXPECT_NE(terminal.output.find("\r\nPermission denied in module TIKSWEEP at address "),
            std::string::npos)
      << terminal.output;
  EXPECT_EQ(terminal.output.find("Number of Queue Records"), std::string::npos);
  EXPECT_EQ(otherNames(), std::vector<std::string>{"tiksweep.$$$"});
  EXPECT_EQ(fs.contents("tiksweep.$$$"), padded("OLD.TIC"));
  EXPECT_TRUE(fs.removed().empty());
}

// The lock, the queue phase's writing, the sweep's loading and the look's appending reach the
// one file.
TEST_F(KeepListName, EveryStepOfTheRunReachesTheOneKeepList) {
  fs.addFile("tiksweep.$$$", "old");
  // Made after the queue was listed: the look before the first deletion reads it and appends
  // its kept name; the sweep loaded the list before that, so it read what the queue phase wrote.
  fs.beforeCall(Request::findFirst, 3, [&] { fs.addFile("Q-2", "FILE LATE.TIC\r\n"); });
  fs.addFile("LATE.TIC");
  bool lockedAtTheDeletion = false;
  fs.beforeCall(Request::remove, 1, [&] { lockedAtTheDeletion = fs.lockedByRun("tiksweep.$$$"); });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_TRUE(lockedAtTheDeletion);
  EXPECT_EQ(fs.contents("tiksweep.$$$"), padded("A.TIC") + padded("LATE.TIC"));
  EXPECT_FALSE(fs.exists("Tiksweep.$$$"));
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
}

// A log of that spelling in the queue directory stays the log: were it taken for the keep list,
// it would be cut and filled with slots.
TEST_F(KeepListName, TheRunsOwnLogIsNeverTakenForTheKeepList) {
  ASSERT_FALSE(log.open("tiksweep.$$$").has_value());
  EXPECT_EQ(run({.logged = true}), 0) << terminal.output;
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), padded("A.TIC"));
  const std::string logged = fs.contents("tiksweep.$$$");
  EXPECT_NE(logged.find("deleted ORPHAN.TIC"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(padded("A.TIC")), std::string::npos) << logged;
}

}  // namespace
}  // namespace tiksweep::testing

/*
 * Checks how the file services turn what the platform reports into the codes callers see. A
 * refining function takes a raw error and may ask the fake file system for detail; it returns a
 * condition number, which recordCondition looks up to leave a code in the shared state. Critical
 * errors have their own table. The refinements for creating and for existing files look at the
 * name held in the state's buffer, so toNameBuffer has to run before them.
 */
#include "fileservices/error_state.h"

#include <gtest/gtest.h>

#include "fileservices/extended_fcb.h"
#include "fileservices/name_buffer.h"
#include "support/fake_file_system.h"

namespace tiksweep {
namespace {

using testing::FakeFileSystem;

class ErrorStateTest : public ::testing::Test {
 protected:
  // Declared before state, which is built from it: members are initialised in the order of their
  // declaration.
  FakeFileSystem fs;
  FileServiceState state{fs};
};

TEST_F(ErrorStateTest, RecordConditionUsesTheTableAndItsLastEntryBeyondIt) {
  // Several conditions share a code (2 and 18 both leave 53), so a code cannot be turned back into
  // its condition. Numbers past the table, such as 83 or 65535, leave 127.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0, 0},   {1, 127},  {2, 53},  {3, 76},  {4, 78},     {5, 75},  {6, 52},  {15, 77},
      {16, 75}, {17, 74},  {18, 53}, {19, 64}, {20, 58},    {21, 61}, {22, 67}, {23, 62},
      {27, 83}, {29, 73},  {30, 85}, {31, 86}, {32, 87},    {33, 127}, {34, 127}, {83, 127},
      {65535, 127},
  };
  for (const auto& [n, code] : cases) {
    // A value no condition produces, so that the 0 expected for condition 0 shows a write and not
    // a leftover.
    state.errorCode = 999;
    recordCondition(state, n);
    EXPECT_EQ(state.errorCode, code) << "condition " << n;
  }
}

TEST_F(ErrorStateTest, RecordCriticalErrorTakesTheLowByteAndTheLastEntryBeyondTheTable) {
  // Only the low byte counts: 0x0102 is looked up as 2 and leaves 71, 0xFF00 as 0 and leaves 70,
  // while 0x010D is 13, beyond the table, and leaves 127.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0, 70},      {1, 68},       {2, 71},     {3, 57},    {4, 57},  {7, 72},
      {9, 27},      {10, 25},      {11, 57},    {12, 57},   {13, 127}, {15, 127},
      {255, 127},   {0x0102, 71},  {0xFF00, 70}, {0x8009, 27}, {0x010D, 127},
  };
  for (const auto& [k, code] : cases) {
    state.errorCode = 999;
    recordCriticalError(state, k);
    EXPECT_EQ(state.errorCode, code) << "critical-error code " << k;
  }
}

TEST_F(ErrorStateTest, QueriesAndSetterReadAndWriteOnlyTheCode) {
  const std::int16_t textless = 127;
  setFileError(state, textless);
  EXPECT_EQ(fileErrorOccurred(state), -1);
  EXPECT_EQ(getFileError(state), 127);
  // The code is stored unsigned but set and read signed: -1 is kept as 0xFFFF and comes back as
  // -1. The query for an error answers -1 for a nonzero code, whatever the code is, and 0 for
  // none.
  const std::int16_t allBits = -1;
  setFileError(state, allBits);
  EXPECT_EQ(fileErrorOccurred(state), -1);
  EXPECT_EQ(getFileError(state), -1);
  EXPECT_EQ(state.errorCode, 0xFFFF);
  const std::int16_t none = 0;
  setFileError(state, none);
  EXPECT_EQ(fileErrorOccurred(state), 0);
  EXPECT_EQ(getFileError(state), 0);
  EXPECT_EQ(state.criticalFlag, 0);
  EXPECT_EQ(state.criticalHandler, systemCriticalHandler);
  EXPECT_EQ(fs.totalCalls(), 0);
}

TEST_F(ErrorStateTest, ExtendedConditionMarksOnlySharingAndLockViolations) {
  fs.setExtendedError(dos::kSharingViolation);
  EXPECT_EQ(extendedCondition(state), (ExtendedCondition{31, true}));
  fs.setExtendedError(dos::kLockViolation);
  EXPECT_EQ(extendedCondition(state), (ExtendedCondition{30, true}));
  // Any other extended error passes through as the condition itself, with the mark left false.
  fs.setExtendedError(21);
  EXPECT_EQ(extendedCondition(state), (ExtendedCondition{21, false}));
}

TEST_F(ErrorStateTest, RefineSharingAsksForDetailOnlyAboutAccessDeniedFromVersion3On) {
  struct Case {
    std::uint8_t major;
    std::uint16_t e;
    std::uint16_t extended;
    std::uint16_t condition;
  };
  // Error 5 becomes 31 or 30 only when the extended error names a sharing or lock violation. Error
  // 2 stays 2 although a sharing violation is on offer, and version 2 keeps its 5.
  const Case cases[] = {
      {3, 5, dos::kSharingViolation, 31}, {3, 5, dos::kLockViolation, 30},
      {3, 5, 5, 5},                       {3, 2, dos::kSharingViolation, 2},
      {2, 5, dos::kSharingViolation, 5},  {7, 5, dos::kSharingViolation, 31},
  };
  for (const Case& c : cases) {
    state.dosMajor = c.major;
    fs.setExtendedError(c.extended);
    EXPECT_EQ(refineSharing(state, c.e), c.condition)
        << "version " << int(c.major) << ", error " << c.e << ", extended " << c.extended;
  }
}

TEST_F(ErrorStateTest, RefineLockKnowsAnUnknownRequestAndAsksWhateverTheVersion) {
  // Set to 2 to show that, unlike refineSharing, this one asks for the extended error before
  // version 3 too.
  state.dosMajor = 2;
  EXPECT_EQ(refineLock(state, dos::kInvalidFunction), 29);
  fs.setExtendedError(dos::kLockViolation);
  EXPECT_EQ(refineLock(state, 5), 30);
  fs.setExtendedError(dos::kSharingViolation);
  EXPECT_EQ(refineLock(state, 5), 31);
  fs.setExtendedError(2);
  // Anything that is neither an unknown request nor a sharing or lock violation falls back to 5,
  // even error 2.
  EXPECT_EQ(refineLock(state, 2), 5);
}

TEST_F(ErrorStateTest, RefineCreateAndRefineExistsLookAtTheFileInTheNameBuffer) {
  fs.addFile("RO", "", true);
  fs.addFile("RW");
  ASSERT_TRUE(toNameBuffer(state, "MISSING"));
  // Creation refused with 5 splits three ways: 22 if the file is missing, 32 if it is read-only, 5
  // if it is writable. The existence check needs only presence, so both files give 20.
  EXPECT_EQ(refineCreate(state, 5), 22);
  EXPECT_EQ(refineExists(state, 5), 5);
  ASSERT_TRUE(toNameBuffer(state, "RO"));
  EXPECT_EQ(refineCreate(state, 5), 32);
  EXPECT_EQ(refineExists(state, 5), 20);
  ASSERT_TRUE(toNameBuffer(state, "RW  "));  // trailing spaces are no part of the name
  EXPECT_EQ(refineCreate(state, 5), 5);
  EXPECT_EQ(refineExists(state, 5), 20);
  // Errors other than 5 must come back unchanged without another attributes request; the count
  // taken here proves it.
  const int asked = fs.calls(testing::Request::attributes);
  EXPECT_EQ(refineCreate(state, 3), 3);
  EXPECT_EQ(refineExists(state, 80), 80);
  EXPECT_EQ(fs.calls(testing::Request::attributes), asked);
}

TEST_F(ErrorStateTest, PrepareExtendedFcbFillsASearchOfEveryName) {
  // A nonzero filler, so that a byte the function forgets to clear is noticed.
  state.extendedFcb.fill(0x55);
  prepareExtendedFcb(state, 0x10);
  for (std::size_t i = 0; i < kExtendedFcbSize; ++i) {
    std::uint8_t expected = 0;
    if (i == 0) expected = 0xFF;
    if (i == 6) expected = 0x10;
    // Eleven wildcards, eight for the name and three for the extension, match every name.
    if (i >= 8 && i <= 18) expected = '?';
    EXPECT_EQ(state.extendedFcb[i], expected) << "byte " << i;
  }
}

TEST_F(ErrorStateTest, NameBufferTakesOneTo64CharactersUnchanged) {
  ASSERT_TRUE(toNameBuffer(state, "a b.TIC  "));
  EXPECT_EQ(nameBufferText(state), "a b.TIC  ");
  EXPECT_EQ(platformName(state), "a b.TIC");
  const std::string longest(64, 'N');
  ASSERT_TRUE(toNameBuffer(state, longest));
  EXPECT_EQ(nameBufferText(state), longest);
  // A refused name leaves the buffer as it was, which the check after the next refusal confirms
  // with the 64-character name.
  EXPECT_FALSE(toNameBuffer(state, std::string(65, 'X')));
  EXPECT_FALSE(toNameBuffer(state, ""));
  EXPECT_EQ(nameBufferText(state), longest);
  // Spaces alone are accepted as a name, yet nothing remains once the trailing ones are dropped
  // for the platform.
  ASSERT_TRUE(toNameBuffer(state, "    "));
  EXPECT_EQ(platformName(state), "");
}

}  // namespace
}  // namespace tiksweep

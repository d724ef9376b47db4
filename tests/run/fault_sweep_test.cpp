// Every platform request of a whole run made to fail in turn. A clean run of a small fixture
// is traced first, so each call is known by what it serves (the queue's count, the second queue
// file's read, the keep list's write at its close, the first deletion, ...); then the run is
// repeated once for every call and every status, with that one fault, on a stream and on a
// screen. Whatever fails, the run ends the way that failure must end it: either it completes
// with the result the failure leads to, or it stops with the error number of the failing step.
// It never deletes a TIC file the queue names, the keep-list file never holds a byte the run did
// not append in order, and the terminal is always handed back. Each sweep prints how many fault
// points it tried and how the runs ended.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/ansi_screen.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"
#include "support/name_slots.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepListName[] = "Tiksweep.$$$";
const std::string kReportTail = " in module TIKSWEEP at address ";

// --- Fixtures --------------------------------------------------------------------------------

struct Fixture {
  const char* name;   // fit for a test name
  const char* title;
  std::vector<std::pair<std::string, std::string>> files;  // in directory order
  std::vector<std::string> queueFiles;                     // in directory order
  std::vector<std::string> ticFiles;                       // in directory order
  std::set<std::string> orphans;                           // TIC files no queue line names
  std::string keepList;                                    // what a clean run writes
  std::map<std::string, std::string> slotsOf;              // each queue file's part of it
};

// Three queue files naming A.TIC, B.TIC and A.TIC again, C.TIC and D.TIC, which does not exist;
// five TIC files of which X.TIC and Y.TIC are orphans. B.TIC is named only by the second queue
// file and C.TIC only by the third, so a queue file left unscanned shows.
Fixture smallQueue() {
  return {"ThreeQueueFiles",
          "three queue files",
          {{"Q-1", "FILE A.TIC\r\nNOTE nothing\r\n"},
           {"A.TIC", "a"},
           {"X.TIC", "x"},
           {"Q-2", "FILE B.TIC\r\nFILE A.TIC\r\n"},
           {"B.TIC", "b"},
           {"Q-3", "FILE C.TIC\r\nFILE D.TIC\r\n"},
           {"Y.TIC", "y"},
           {"C.TIC", "c"}},
          {"Q-1", "Q-2", "Q-3"},
          {"A.TIC", "X.TIC", "B.TIC", "Y.TIC", "C.TIC"},
          {"X.TIC", "Y.TIC"},
          padded("A.TIC") + padded("B.TIC") + padded("A.TIC") + padded("C.TIC") + padded("D.TIC"),
          {{"Q-1", padded("A.TIC")},
           {"Q-2", padded("B.TIC") + padded("A.TIC")},
           {"Q-3", padded("C.TIC") + padded("D.TIC")}}};
}

// One queue file of 50 kept names: both the queue file and the keep list cross a 512-byte block,
// so reads and writes also happen in the middle of the scan.
Fixture blockCrossingQueue() {
  std::string lines;
  std::string keepList;
  for (int i = 0; i < 50; ++i) {
    const std::string name = "K" + std::to_string(i) + ".TIC";
    lines += "FILE " + name + "\r\n";
    keepList += padded(name);
  }
  return {"QueueFileAcrossBlocks",
          "a queue file across blocks",
          {{"K7.TIC", "k"}, {"Q-BIG", lines}, {"Z.TIC", "z"}},
          {"Q-BIG"},
          {"K7.TIC", "Z.TIC"},
          {"Z.TIC"},
          keepList,
          {{"Q-BIG", keepList}}};
}

// --- The trace of a clean run ----------------------------------------------------------------

// What one call of a request serves in the run.
enum class Role {
  keepListSpellings,
  keepListOpenForLock,
  keepListCreate,
  keepListLock,
  keepListTouch,
  keepListLetterCase,
  keepListOpenForOutput,
  queueCountFirst,
  queueCountNext,
  queueListFirst,
  queueListNext,
  queueOpen,
  queueRead,
  queueClose,
  keepListTruncate,
  keepListWrite,
  keepListSeek,
  keepListClose,
  keepListOpenForSweep,
  keepListReadForSweep,
  keepListCloseForSweep,
  ticCountFirst,
  ticCountNext,
  ticListFirst,
  ticListNext,
  ticTimes,
  queueRelistFirst,
  queueRelistNext,
  queueStatus,      // a queue file looked at again
  queueReadStatus,  // a queue file's status around its read
  ticOpenForRemoval,
  ticRemove,
  keepListLockClose,
  other,
};

struct Call {
  Request request;
  int nth;  // of this request, from 1
  Role role;
  int ordinal = 0;      // find next: which one of its search, from 1; removal, TIC times: which one
  int ofSearch = 0;     // find next: how many its search made in the clean run
  std::string subject;  // the file or pattern
};

// The fake, recording what every call was for.
class TracingFileSystem : public FakeFileSystem {
 public:
  std::vector<Call> trace;

  RequestStatus spellingsOf(std::string_view name, std::vector<std::string>& spellings) override {
    record(Request::spellingsOf, Role::keepListSpellings, std::string(name));
    return FakeFileSystem::spellingsOf(name, spellings);
  }
  RequestStatus findFirst(std::string_view pattern, std::uint8_t attributes,
                          FindBuffer& found) override {
    const std::string p(pattern);
    // Each pattern is counted, then listed; the queue is listed again for each look at it
    // before the first deletion.
    const int n = searches_[p]++;
    search_ = {p, n == 0, n >= 2, 0};
    record(Request::findFirst, roleOf(search_, true), p);
    return FakeFileSystem::findFirst(pattern, attributes, found);
  }
  RequestStatus findNext(FindBuffer& found) override {
    record(Request::findNext, roleOf(search_, false), search_.pattern);
    trace.back().ordinal = ++search_.nexts;
    searchCalls_.push_back(trace.size() - 1);
    // Every find next of this search learns how many the search made so far.
    for (const std::size_t index : searchCalls_)
      if (trace[index].subject == search_.pattern && trace[index].role == trace.back().role)
        trace[index].ofSearch = search_.nexts;
    return FakeFileSystem::findNext(found);
  }
  RequestStatus open(std::string_view name, AccessMode mode, LinkPolicy links,
                     PlatformHandle& handle) override {
    const std::string n(name);
    Use use = Use::queue;
    // Every opening of the keep list asks to read and write it; they are told apart by their
    // order: the lock's, the queue phase's, the sweep's once the queue phase closed the list,
    // then the look's.
    if (n == kKeepListName)
      use = outputClosed_ && sweepOpens_++ == 0 ? Use::sweep
            : keepListWriteOpens_++ == 0        ? Use::lock
                                                : Use::output;
    record(Request::open,
           use == Use::queue   ? Role::queueOpen
           : use == Use::sweep ? Role::keepListOpenForSweep
           : use == Use::lock  ? Role::keepListOpenForLock
                               : Role::keepListOpenForOutput,
           n);
    const RequestStatus status = FakeFileSystem::open(name, mode, links, handle);
    if (status.ok()) handles_[handle] = {n, use};
    return status;
  }
  RequestStatus create(std::string_view name, PlatformHandle& handle) override {
    record(Request::create, Role::keepListCreate, std::string(name));
    const RequestStatus status = FakeFileSystem::create(name, handle);
    // The lock's opening creates the list when it is missing; the output's finds it then.
    if (status.ok()) handles_[handle] = {std::string(name), keepListWriteOpens_ <= 1 ? Use::lock : Use::output};
    return status;
  }
  RequestStatus read(PlatformHandle handle, void* buffer, std::size_t size,
                     std::size_t& got) override {
    const auto& [name, use] = handles_[handle];
    record(Request::read, use == Use::sweep ? Role::keepListReadForSweep : Role::queueRead, name);
    return FakeFileSystem::read(handle, buffer, size, got);
  }
  RequestStatus write(PlatformHandle handle, const void* buffer, std::size_t size,
                      std::size_t& written) override {
    record(Request::write, Role::keepListWrite, handles_[handle].first);
    return FakeFileSystem::write(handle, buffer, size, written);
  }
  RequestStatus truncate(PlatformHandle handle) override {
    record(Request::truncate, Role::keepListTruncate, handles_[handle].first);
    return FakeFileSystem::truncate(handle);
  }
  RequestStatus seekToEnd(PlatformHandle handle) override {
    record(Request::seekToEnd, Role::keepListSeek, handles_[handle].first);
    return FakeFileSystem::seekToEnd(handle);
  }
  RequestStatus close(PlatformHandle handle) override {
    const auto& [name, use] = handles_[handle];
    if (use == Use::output) outputClosed_ = true;
    record(Request::close,
           use == Use::queue   ? Role::queueClose
           : use == Use::sweep ? Role::keepListCloseForSweep
           : use == Use::lock  ? Role::keepListLockClose
                               : Role::keepListClose,
           name);
    return FakeFileSystem::close(handle);
  }
  RequestStatus identity(PlatformHandle handle, FileIdentity& identity) override {
    record(Request::identity, Role::other, handles_[handle].first);
    return FakeFileSystem::identity(handle, identity);
  }
  RequestStatus lock(PlatformHandle handle) override {
    record(Request::lock, Role::keepListLock, handles_[handle].first);
    return FakeFileSystem::lock(handle);
  }
  RequestStatus learnLetterCase(PlatformHandle handle, std::string_view name) override {
    record(Request::learnLetterCase, Role::keepListLetterCase, handles_[handle].first);
    return FakeFileSystem::learnLetterCase(handle, name);
  }
  RequestStatus touch(PlatformHandle handle, FileTimes& times) override {
    record(Request::touch, Role::keepListTouch, handles_[handle].first);
    return FakeFileSystem::touch(handle, times);
  }
  RequestStatus timesWithLink(std::string_view name, NameTimes& times) override {
    const std::string n(name);
    record(Request::times, Role::ticTimes, n);
    trace.back().ordinal = ++ticTimes_;
    return FakeFileSystem::timesWithLink(name, times);
  }
  RequestStatus statusOf(std::string_view name, FileStatus& status) override {
    record(Request::statusOf, Role::queueStatus, std::string(name));
    return FakeFileSystem::statusOf(name, status);
  }
  RequestStatus status(PlatformHandle handle, FileStatus& status) override {
    record(Request::status, Role::queueReadStatus, handles_[handle].first);
    return FakeFileSystem::status(handle, status);
  }
  RequestStatus openForRemoval(std::string_view name, RemovalTarget& target) override {
    record(Request::openForRemoval, Role::ticOpenForRemoval, std::string(name));
    trace.back().ordinal = ++openingsForRemoval_;
    return FakeFileSystem::openForRemoval(name, target);
  }
  RequestStatus remove(std::string_view name) override {
    record(Request::remove, Role::ticRemove, std::string(name));
    trace.back().ordinal = ++removals_;
    return FakeFileSystem::remove(name);
  }
  RequestStatus attributes(std::string_view name, std::uint8_t& attributes) override {
    record(Request::attributes, Role::other, std::string(name));
    return FakeFileSystem::attributes(name, attributes);
  }

 private:
  void record(Request request, Role role, std::string subject) {
    trace.push_back({request, ++counts_[request], role, 0, 0, std::move(subject)});
  }
  struct Search {
    std::string pattern;
    bool count = false;
    bool again = false;  // a look at the queue before the first deletion
    int nexts = 0;
  };
  enum class Use { queue, lock, output, sweep };  // what a handle of the run is for
  static Role roleOf(const Search& search, bool first) {
    if (search.pattern != "Q-*.*")
      return search.count ? (first ? Role::ticCountFirst : Role::ticCountNext)
                          : (first ? Role::ticListFirst : Role::ticListNext);
    if (search.again) return first ? Role::queueRelistFirst : Role::queueRelistNext;
    return search.count ? (first ? Role::queueCountFirst : Role::queueCountNext)
                        : (first ? Role::queueListFirst : Role::queueListNext);
  }
  std::map<Request, int> counts_;
  std::map<std::string, int> searches_;
  Search search_;
  std::vector<std::size_t> searchCalls_;
  std::map<PlatformHandle, std::pair<std::string, Use>> handles_;
  bool outputClosed_ = false;
  int sweepOpens_ = 0;
  int keepListWriteOpens_ = 0;
  int openingsForRemoval_ = 0;
  int removals_ = 0;
  int ticTimes_ = 0;
};

void populate(FakeFileSystem& fileSystem, const Fixture& fixture) {
  for (const auto& [name, bytes] : fixture.files) fileSystem.addFile(name, bytes);
}

// --- Faults and what each must lead to -------------------------------------------------------

enum class Status { accessDenied, fileNotFound, sharingViolation, critical, shortWrite };

const char* statusName(Status status) {
  switch (status) {
    case Status::accessDenied: return "access denied";
    case Status::fileNotFound: return "file not found";
    case Status::sharingViolation: return "sharing violation";
    case Status::critical: return "drive not ready (critical)";
    case Status::shortWrite: return "short write";
  }
  return "?";
}

struct Fault {
  Call call;
  Status status;
  std::size_t capacity = 0;  // short write: the bytes the disk takes in all
  bool persistent = false;   // every later call of the request fails as well
  std::string describe() const {
    std::string text = std::string(requestName(call.request)) + " #" + std::to_string(call.nth) +
                       " (" + call.subject + ")";
    text += status == Status::shortWrite ? " short after " + std::to_string(capacity) + " bytes"
                                         : std::string(" fails with ") + statusName(status);
    if (persistent) text += ", and every later one too";
    return text;
  }
};

void inject(FakeFileSystem& fileSystem, const Fault& fault) {
  switch (fault.status) {
    case Status::accessDenied:
      fileSystem.failCall(fault.call.request, fault.call.nth,
                          RequestStatus::failure(dos::kAccessDenied), fault.persistent);
      break;
    case Status::fileNotFound:
      fileSystem.failCall(fault.call.request, fault.call.nth,
                          RequestStatus::failure(dos::kFileNotFound));
      break;
    case Status::sharingViolation:
      fileSystem.failCall(fault.call.request, fault.call.nth,
                          RequestStatus::failure(dos::kAccessDenied), false,
                          dos::kSharingViolation);
      break;
    case Status::critical:
      fileSystem.failCall(fault.call.request, fault.call.nth,
                          RequestStatus::criticalError(critical::kDriveNotReady));
      break;
    case Status::shortWrite:
      fileSystem.setDiskCapacity(fault.capacity);
      break;
  }
}

// How a run must end.
struct Outcome {
  enum class End { clean, emptyQueue, noTicFiles, totals, errorStop } end = End::clean;
  std::string message;      // errorStop: the message of the first report
  int status = 0;           // the exit status of an end other than an error stop
  int ticCount = 0;         // totals: "Total Tics"
  int spared = 0;           // totals: "Number Spared", the files left in use
  std::set<std::string> removed;  // totals, errorStop: the files the run removes
  // The keep list holds whole slots, as many as kept-name lines were shown; otherwise (a failed
  // write of the keep list) it holds some first bytes of the full list.
  bool wholeSlots = true;
  std::size_t keepListBytes = std::string::npos;  // exactly this many, when known
  // When a queue file is read again before the first deletion, its slots come after the others':
  // the keep list the run then writes (empty: the fixture's own).
  std::string keepList;
};

Outcome stop(const std::string& message) {
  Outcome outcome;
  outcome.end = Outcome::End::errorStop;
  outcome.message = message;
  return outcome;
}

// The sweep over the first listed TIC files: the orphans among them go, except the one whose
// deletion fails.
Outcome totals(const Fixture& fixture, int ticCount, int listed, const std::string& stays = "") {
  Outcome outcome;
  outcome.end = Outcome::End::totals;
  outcome.ticCount = ticCount;
  for (int i = 0; i < listed; ++i) {
    const std::string& tic = fixture.ticFiles[static_cast<std::size_t>(i)];
    if (fixture.orphans.count(tic) && tic != stays) outcome.removed.insert(tic);
  }
  return outcome;
}

// A queue file passed over in the scan (gone at its opening, by what the run was told) and read
// when the queue is looked at again, before the first deletion: the sweep ends as a clean one,
// with that file's slots after all the others'.
// held, then the slots of read that it does not hold yet: what a read during the look at the
// queue appends.
std::string appendedByLook(std::string held, const std::string& read) {
  for (std::size_t at = 0; at < read.size(); at += 12) {
    const std::string slot = read.substr(at, 12);
    bool there = false;
    for (std::size_t k = 0; k < held.size() && !there; k += 12) there = held.compare(k, 12, slot) == 0;
    if (!there) held += slot;
  }
  return held;
}

Outcome readAgainLater(const Fixture& fixture, const std::string& queueFile) {
  const int ticFiles = static_cast<int>(fixture.ticFiles.size());
  Outcome outcome = totals(fixture, ticFiles, ticFiles);
  for (const auto& name : fixture.queueFiles)
    if (name != queueFile) outcome.keepList += fixture.slotsOf.at(name);
  outcome.keepList = appendedByLook(outcome.keepList, fixture.slotsOf.at(queueFile));
  return outcome;
}

// The orphans that a clean run deletes before its nth deletion request.
std::set<std::string> orphansBefore(const Fixture& fixture, int nth) {
  std::set<std::string> before;
  for (const auto& tic : fixture.ticFiles)
    if (fixture.orphans.count(tic) && static_cast<int>(before.size()) + 1 < nth) before.insert(tic);
  return before;
}

// The orphan that the nth deletion request of a clean run names.
std::string nthOrphan(const Fixture& fixture, int nth) {
  int seen = 0;
  for (const auto& tic : fixture.ticFiles)
    if (fixture.orphans.count(tic) && ++seen == nth) return tic;
  return {};
}

// What a fault leads to, as the table below gives it; expectedOutcome() makes it the outcome
// for one fixture and one call.
struct Then {
  enum class Kind {
    clean,                      // the run ends as a clean one
    stop,                       // an error stop with message, before any deletion
    keepListCut,                // an error stop, the keep list some first bytes of its own
    diskFull,                   // an error stop, the keep list what the disk took of it
    stopAfterEarlierDeletions,  // an error stop after the deletions before the call's
    readAgainLater,             // the call's queue file is read by the look before a deletion
    allReadAgainLater,          // so is every queue file, in the same order
    emptyQueue,
    noTicFiles,
    noneListed,                 // the sweep shows every slot, each empty, and deletes nothing
    listingCutShort,            // the sweep over the TIC files listed before the call
    deletionFailed,             // the call's orphan stays, the sweep goes on, exit status 1
    gone,                       // the call's orphan is no longer there: nothing failed
    inUse,                      // another program holds the call's orphan: spared, no failure
  };
  Kind kind;
  const char* message = "";
};

// The messages of the error stops.
constexpr char kAccessError[] = "Path/File access error";
constexpr char kPermissionDenied[] = "Permission denied";
constexpr char kDeviceUnavailable[] = "Device unavailable";
constexpr char kFileNotFound[] = "File not found";
constexpr char kDiskNotReady[] = "Disk not ready";

constexpr Then kClean{Then::Kind::clean};
constexpr Then stopWith(const char* message) { return {Then::Kind::stop, message}; }

// What a fault of each status leads to at a call serving role. A short write is tried only at
// the keep list's first write; anywhere else it would read as access denied.
struct RoleExpectation {
  Role role;
  Then accessDenied, fileNotFound, sharingViolation, critical;
  Then shortWrite = accessDenied;
};

// Families of rows that differ only in their role. A refused transfer: a sharing violation is
// told apart, every other failure is an access error.
constexpr RoleExpectation transferFailed(Role role) {
  return {role, stopWith(kAccessError), stopWith(kAccessError), stopWith(kPermissionDenied),
          stopWith(kAccessError)};
}
// A file that cannot be reached at all.
constexpr RoleExpectation openFailed(Role role, Then fileNotFound) {
  return {role, stopWith(kAccessError), fileNotFound, stopWith(kPermissionDenied),
          stopWith(kDeviceUnavailable)};
}
// A search that must read on to its end: any failure is a stop in its own words.
constexpr RoleExpectation searchCutShort(Role role) {
  return {role, stopWith(kAccessError), stopWith(kFileNotFound), stopWith(kAccessError),
          stopWith(kDiskNotReady)};
}
// A search's first call, where finding nothing is an answer.
constexpr RoleExpectation searchStart(Role role, Then nothingFound) {
  return {role, stopWith(kAccessError), nothingFound, stopWith(kAccessError),
          stopWith(kDiskNotReady)};
}
// A step whose times cannot be read: a file not there is none that changed; anything else is a
// failure of the platform.
constexpr RoleExpectation timesFailed(Role role, Then::Kind failure = Then::Kind::stop) {
  const auto with = [failure](const char* message) { return Then{failure, message}; };
  return {role, with(kAccessError), kClean, with(kAccessError), with(kDiskNotReady)};
}
constexpr RoleExpectation alwaysClean(Role role) { return {role, kClean, kClean, kClean, kClean}; }
constexpr RoleExpectation always(Role role, Then then) { return {role, then, then, then, then}; }

constexpr RoleExpectation kExpectations[] = {
    // No other spelling is there: a search that fails only leaves the name as it is.
    alwaysClean(Role::keepListSpellings),
    // A keep list that is not there is simply created.
    openFailed(Role::keepListOpenForLock, kClean),
    // The lock made the list: the create that follows an open that did not find it finds it
    // there, and the list is opened again, as it is when another process made it meanwhile.
    openFailed(Role::keepListOpenForOutput, kClean),
    // A queue file that is gone protects nothing and is passed over; this one is still there,
    // so the look at the queue before the first deletion finds it unread and reads it.
    openFailed(Role::queueOpen, {Then::Kind::readAgainLater}),
    openFailed(Role::keepListCreate, stopWith(kFileNotFound)),
    transferFailed(Role::keepListLock),
    transferFailed(Role::keepListTouch),
    // A run that cannot tell whether letter case matters could not tell which names are one.
    transferFailed(Role::keepListLetterCase),
    transferFailed(Role::queueRead),
    transferFailed(Role::queueClose),
    transferFailed(Role::keepListClose),
    {Role::keepListTruncate, {Then::Kind::keepListCut, kAccessError},
     {Then::Kind::keepListCut, kAccessError}, {Then::Kind::keepListCut, kPermissionDenied},
     {Then::Kind::keepListCut, kAccessError}, {Then::Kind::diskFull, "Disk full"}},
    {Role::keepListWrite, {Then::Kind::keepListCut, kAccessError},
     {Then::Kind::keepListCut, kAccessError}, {Then::Kind::keepListCut, kPermissionDenied},
     {Then::Kind::keepListCut, kAccessError}, {Then::Kind::diskFull, "Disk full"}},
    always(Role::keepListSeek, stopWith("Bad record number")),
    // The file services' own codes: a sharing violation has a code without a message text.
    {Role::keepListOpenForSweep, stopWith(kAccessError), stopWith(kFileNotFound),
     stopWith("Unprintable error"), stopWith(kDiskNotReady)},
    searchCutShort(Role::keepListReadForSweep),
    // The list is loaded whole by then; the run does not look at the close.
    alwaysClean(Role::keepListCloseForSweep),
    // A search that finds nothing is an empty queue, or no TIC files; a search that fails is no
    // such thing, and the run says what failed.
    searchStart(Role::queueCountFirst, {Then::Kind::emptyQueue}),
    searchStart(Role::ticCountFirst, {Then::Kind::noTicFiles}),
    // Only "no more files" ends a count. One cut short by a failure would leave queue files
    // unscanned and the TIC files they name unprotected, so the run stops instead.
    searchCutShort(Role::queueCountNext),
    searchCutShort(Role::ticCountNext),
    // Nothing found: every queue file went since the count, so none is scanned; the look before
    // the first deletion finds them all unread and reads them, in the same order.
    searchStart(Role::queueListFirst, {Then::Kind::allReadAgainLater}),
    // The listing must be read whole, or queue files would go unscanned.
    searchCutShort(Role::queueListNext),
    // Every slot stays zero: each is shown for deletion, and no such file exists.
    always(Role::ticListFirst, {Then::Kind::noneListed}),
    always(Role::ticListNext, {Then::Kind::listingCutShort}),
    // The file stays and the sweep goes on. A file another program holds is in use and one the
    // opening did not find is gone: neither is a failure; anything else is.
    {Role::ticOpenForRemoval, {Then::Kind::deletionFailed}, {Then::Kind::gone},
     {Then::Kind::inUse}, {Then::Kind::deletionFailed}},
    // The sweep goes on; the exit status tells that one deletion failed. A file the request did
    // not find is gone already: nothing failed.
    {Role::ticRemove, {Then::Kind::deletionFailed}, {Then::Kind::gone},
     {Then::Kind::deletionFailed}, {Then::Kind::deletionFailed}},
    // A file that is gone is no new file: it is shown and its deletion asked for, as ever. One
    // whose times cannot be read might be new, so the run stops before it.
    timesFailed(Role::ticTimes, Then::Kind::stopAfterEarlierDeletions),
    // Nothing found: the queue has gone since it was read, and names nothing new.
    searchStart(Role::queueRelistFirst, kClean),
    // The second look must see the whole queue, or it cannot tell that nothing changed.
    searchCutShort(Role::queueRelistNext),
    // A queue file that has gone since it was read names nothing new.
    timesFailed(Role::queueStatus),
    // Without it the read cannot tell whether it saw the whole file.
    transferFailed(Role::queueReadStatus),
    alwaysClean(Role::keepListLockClose),
    alwaysClean(Role::other),
};

// The outcome one fault must lead to.
Outcome expectedOutcome(const Fixture& fixture, const Fault& fault) {
  const auto row = std::find_if(
      std::begin(kExpectations), std::end(kExpectations),
      [&](const RoleExpectation& candidate) { return candidate.role == fault.call.role; });
  if (row == std::end(kExpectations)) {
    ADD_FAILURE() << "no expectation for the role of " << fault.describe();
    return Outcome{};
  }
  const Then then = fault.status == Status::accessDenied       ? row->accessDenied
                    : fault.status == Status::fileNotFound     ? row->fileNotFound
                    : fault.status == Status::sharingViolation ? row->sharingViolation
                    : fault.status == Status::critical         ? row->critical
                                                               : row->shortWrite;
  const int ticFiles = static_cast<int>(fixture.ticFiles.size());
  const int ordinal = fault.call.ordinal;
  switch (then.kind) {
    case Then::Kind::clean:
      return Outcome{};
    case Then::Kind::stop:
      return stop(then.message);
    case Then::Kind::keepListCut:
    case Then::Kind::diskFull: {
      Outcome outcome = stop(then.message);
      outcome.wholeSlots = false;
      if (then.kind == Then::Kind::diskFull) outcome.keepListBytes = fault.capacity;
      return outcome;
    }
    case Then::Kind::stopAfterEarlierDeletions: {
      Outcome outcome = stop(then.message);
      outcome.removed = orphansBefore(fixture, ordinal);
      return outcome;
    }
    case Then::Kind::readAgainLater:
      return readAgainLater(fixture, fault.call.subject);
    case Then::Kind::allReadAgainLater: {
      Outcome outcome = totals(fixture, ticFiles, ticFiles);
      outcome.keepList = appendedByLook("", fixture.keepList);
      return outcome;
    }
    case Then::Kind::emptyQueue:
    case Then::Kind::noTicFiles: {
      Outcome outcome;
      outcome.end =
          then.kind == Then::Kind::emptyQueue ? Outcome::End::emptyQueue : Outcome::End::noTicFiles;
      return outcome;
    }
    case Then::Kind::noneListed:
      return totals(fixture, ticFiles, 0);
    case Then::Kind::listingCutShort:
      // The last find next is the one that finds no more files: failing it ends the same listing.
      if (ordinal == fault.call.ofSearch) return Outcome{};
      return totals(fixture, ticFiles, ordinal);
    case Then::Kind::deletionFailed:
    case Then::Kind::gone:
    case Then::Kind::inUse: {
      Outcome outcome = totals(fixture, ticFiles, ticFiles, nthOrphan(fixture, ordinal));
      outcome.status = then.kind == Then::Kind::deletionFailed ? 1 : 0;
      if (then.kind == Then::Kind::inUse) outcome.spared = 1;
      return outcome;
    }
  }
  return Outcome{};
}

// --- Running and checking --------------------------------------------------------------------

struct RunResult {
  int status = -1;
  std::string output;
  std::string keepList;
  std::vector<std::string> removed;
  std::set<std::string> ticFilesLeft;
  int faultsFired = 0;
  FakeTerminal terminal;
};

RunResult runWith(const Fixture& fixture, const Fault* fault, bool onScreen) {
  TracingFileSystem fileSystem;
  populate(fileSystem, fixture);
  if (fault != nullptr) inject(fileSystem, *fault);
  RunResult run;
  run.terminal.outputTty = onScreen;
  run.terminal.inputTty = onScreen;
  run.status = runProgram(fileSystem, run.terminal, testing::noMinimumAge());
  run.output = run.terminal.output;
  run.keepList = fileSystem.contents(kKeepListName);
  run.removed = fileSystem.removed();
  for (const auto& tic : fixture.ticFiles)
    if (fileSystem.exists(tic)) run.ticFilesLeft.insert(tic);
  run.faultsFired = fileSystem.faultsFired();
  return run;
}

std::vector<Call> cleanTrace(const Fixture& fixture) {
  TracingFileSystem fileSystem;
  populate(fileSystem, fixture);
  FakeTerminal terminal;
  terminal.outputTty = false;
  terminal.inputTty = false;
  runProgram(fileSystem, terminal, testing::noMinimumAge());
  return fileSystem.trace;
}

int occurrences(const std::string& text, const std::string& what) {
  int found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++found;
  return found;
}

// The message of the first error report in a stream's output, or "" when there is none.
std::string firstReportMessage(const std::string& output) {
  const std::size_t tail = output.find(kReportTail);
  if (tail == std::string::npos) return {};
  const std::size_t start = output.rfind("\r\n", tail);
  return start == std::string::npos ? std::string() : output.substr(start + 2, tail - start - 2);
}

// The safety properties: nothing the queue names is deleted, and the keep list holds only
// bytes the run appended, in order.
void expectSafe(const Fixture& fixture, const Outcome& expected, const RunResult& run) {
  for (const auto& removed : run.removed)
    if (fixture.orphans.count(removed) == 0)
      ADD_FAILURE() << removed << " was deleted, but the queue names it";
  const std::string& appended = expected.keepList.empty() ? fixture.keepList : expected.keepList;
  if (!appended.starts_with(run.keepList))
    ADD_FAILURE() << "the keep list holds bytes the run never appended in order";
}

void expectOutcome(const Fixture& fixture, const Outcome& expected, const RunResult& run,
                   const RunResult& clean) {
  const std::string& out = run.output;
  const int keptLinesShown = occurrences(out.substr(0, out.find(kReportTail)), "Keeping TIC File ");
  switch (expected.end) {
    case Outcome::End::clean:
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(out, clean.output);
      EXPECT_EQ(run.removed, clean.removed);
      EXPECT_EQ(run.keepList, fixture.keepList);
      return;
    case Outcome::End::emptyQueue:
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(out.ends_with("\r\n\r\nThe Queue is Empty\r\n")) << out;
      EXPECT_TRUE(run.removed.empty());
      EXPECT_EQ(run.keepList, "");
      return;
    case Outcome::End::noTicFiles:
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(out.ends_with("There are no TIC files to process.\r\n")) << out;
      EXPECT_TRUE(run.removed.empty());
      EXPECT_EQ(run.keepList, fixture.keepList);
      return;
    case Outcome::End::totals: {
      EXPECT_EQ(run.status, expected.status);
      const std::set<std::string> removed(run.removed.begin(), run.removed.end());
      EXPECT_EQ(removed, expected.removed);
      const std::string& keepList = expected.keepList.empty() ? fixture.keepList : expected.keepList;
      EXPECT_EQ(run.keepList, keepList);
      const int kept = static_cast<int>(keepList.size() / 12);
      const std::string totalsText =
          streamTotals(expected.ticCount, static_cast<int>(removed.size()), kept, expected.spared);
      EXPECT_TRUE(out.ends_with(totalsText)) << out;
      return;
    }
    case Outcome::End::errorStop:
      EXPECT_EQ(run.status, 1) << out;
      EXPECT_EQ(firstReportMessage(out), expected.message) << out;
      EXPECT_EQ(std::set<std::string>(run.removed.begin(), run.removed.end()), expected.removed)
          << "a stop before the sweep comes before any deletion";
      if (expected.keepListBytes != std::string::npos) {
        EXPECT_EQ(run.keepList.size(), expected.keepListBytes);
      } else if (expected.wholeSlots) {
        EXPECT_EQ(run.keepList.size(), static_cast<std::size_t>(keptLinesShown) * 12)
            << "the keep list must hold the slot of every kept name shown, and no other";
      }
      return;
  }
}

// The screen route under the same fault: the same end, the same files, and a terminal handed
// back with its cursor shown, its colours and scroll region reset, and nothing it cannot show.
void expectScreenHandedBack(const RunResult& onScreen, const RunResult& onStream) {
  EXPECT_EQ(onScreen.status, onStream.status);
  EXPECT_EQ(onScreen.removed, onStream.removed);
  EXPECT_EQ(onScreen.keepList, onStream.keepList);
  const FakeTerminal& terminal = onScreen.terminal;
  EXPECT_FALSE(terminal.inRunMode);
  EXPECT_EQ(terminal.count("enter"), 1);
  EXPECT_EQ(terminal.count("restore"), 1);
  ASSERT_FALSE(terminal.events.empty());
  EXPECT_EQ(terminal.events.back(), "restore");
  AnsiScreen screen(terminal.windowSize.columns, terminal.windowSize.rows);
  screen.feed(terminal.output);
  EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.pen().foreground, -1);
  EXPECT_EQ(screen.pen().background, -1);
  EXPECT_EQ(screen.scrollTop(), 1);
  EXPECT_EQ(screen.scrollBottom(), terminal.windowSize.rows);
  if (!firstReportMessage(onStream.output).empty()) {
    const std::string message = firstReportMessage(onStream.output);
    bool shown = false;
    for (int row = 1; row <= terminal.windowSize.rows; ++row)
      shown = shown || rowText(screen.cells(), row).find(message + kReportTail) != std::string::npos;
    EXPECT_TRUE(shown) << "the report is on the screen";
    EXPECT_EQ(terminal.count("wait"), 1) << "a person at the terminal is given time to read it";
  }
}

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.title; }

class FaultSweep : public ::testing::TestWithParam<Fixture> {};

TEST_P(FaultSweep, EveryRequestFailingInTurnEndsSafelyAndAsItMust) {
  const Fixture& fixture = GetParam();
  const std::vector<Call> trace = cleanTrace(fixture);
  const RunResult clean = runWith(fixture, nullptr, false);
  ASSERT_EQ(clean.status, 0) << clean.output;
  ASSERT_EQ(clean.keepList, fixture.keepList);
  ASSERT_EQ(clean.ticFilesLeft.size(), fixture.ticFiles.size() - fixture.orphans.size());

  std::vector<Fault> faults;
  std::map<Request, int> callsPerRequest;
  for (const Call& call : trace) {
    ++callsPerRequest[call.request];
    for (const Status status : {Status::accessDenied, Status::fileNotFound,
                                Status::sharingViolation, Status::critical})
      faults.push_back({call, status});
  }
  // A disk that fills at every byte of the keep list.
  const auto firstWrite = std::find_if(trace.begin(), trace.end(),
                                       [](const Call& c) { return c.request == Request::write; });
  ASSERT_NE(firstWrite, trace.end());
  for (std::size_t capacity = 0; capacity < fixture.keepList.size(); ++capacity)
    faults.push_back({*firstWrite, Status::shortWrite, capacity});
  // A device that stays broken: the error stop's own closing meets the failure again. Only the
  // first report and the safety properties are fixed then.
  for (const Call& call : trace) faults.push_back({call, Status::accessDenied, 0, true});

  int tried = 0;
  int stops = 0;
  int completions = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(fixture.title) + ": " + fault.describe());
    const Outcome expected = expectedOutcome(fixture, fault);
    const RunResult onStream = runWith(fixture, &fault, false);
    const RunResult onScreen = runWith(fixture, &fault, true);
    ++tried;
    (firstReportMessage(onStream.output).empty() ? completions : stops) += 1;
    if (fault.status != Status::shortWrite) {
      EXPECT_GE(onStream.faultsFired, 1) << "the fault must hit the call it was meant for";
      if (!fault.persistent) {
        EXPECT_EQ(onStream.faultsFired, 1);
      }
    }
    EXPECT_TRUE(onStream.status == 0 || onStream.status == 1);
    expectScreenHandedBack(onScreen, onStream);
    expectSafe(fixture, expected, onStream);
    if (!fault.persistent) {
      expectOutcome(fixture, expected, onStream, clean);
    } else if (expected.end == Outcome::End::errorStop) {
      EXPECT_EQ(onStream.status, 1);
      EXPECT_EQ(firstReportMessage(onStream.output), expected.message) << onStream.output;
      EXPECT_EQ(std::set<std::string>(onStream.removed.begin(), onStream.removed.end()),
                expected.removed);
    }
  }

  std::string perRequest;
  for (const auto& [request, calls] : callsPerRequest)
    perRequest += std::string(perRequest.empty() ? "" : ", ") + requestName(request) + " " +
                  std::to_string(calls);
  std::cout << "[ fault sweep ] " << fixture.title << ": " << tried << " fault points tried ("
            << stops << " error stops, " << completions << " completed runs); calls of a clean run: "
            << perRequest << "\n";
  ::testing::Test::RecordProperty("faultPointsTried", tried);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultSweep,
                         ::testing::Values(smallQueue(), blockCrossingQueue()),
                         [](const auto& info) { return std::string(info.param.name); });

// When a find next fails in the middle of the queue's count, the run must not go on with the
// queue files counted so far: the TIC files that only the others name would be deleted.
TEST(FaultSweepQueueCount, ACountCutShortStopsTheRunBeforeAnyDeletion) {
  const Fixture fixture = smallQueue();
  // The first find next of the count: as it failed, only Q-1 would have been counted.
  Fault fault{{Request::findNext, 1, Role::queueCountNext, 1, 3, "Q-*.*"}, Status::accessDenied};
  const RunResult run = runWith(fixture, &fault, false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(firstReportMessage(run.output), "Path/File access error") << run.output;
  EXPECT_TRUE(run.removed.empty());
  EXPECT_EQ(run.ticFilesLeft.count("B.TIC"), 1u) << "Q-2 names B.TIC";
}

}  // namespace
}  // namespace tiksweep::testing

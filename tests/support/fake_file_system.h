// An in-memory directory behind the FileSystem interface, for tests that need failures the real
// system cannot produce on demand.
//
// It holds one flat directory (names are case-sensitive, in insertion order), records every
// request, and fails any request on demand: "fail the Nth call of request R with status S",
// once or from then on, with a counter that proves the fault fired. A hook can run before a
// chosen call, to change the directory in the middle of a run (a file removed after a listing).
//
// Its clock moves one tick (a nanosecond) at every change it records, so a file made before a
// run is always older than the run's start, and one made by a hook during the run never is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tiksweep::testing {

enum class Request {
  findFirst,
  findNext,
  open,
  create,
  read,
  write,
  truncate,
  seekToEnd,
  close,
  identity,
  lock,
  touch,
  times,
  remove,
  attributes,
  openForAppend,
  changeDirectory,
  status,
  statusOf,
  openForRemoval,
  spellingsOf,
  learnLetterCase,
  pause,  // counted, never failed
  moveOpened,
  makeDirectory,
};
inline constexpr int kRequestKinds = 25;
const char* requestName(Request request);

class FakeFileSystem : public FileSystem {
 public:
  enum class Kind { regular, directory, fifo, symlink };
  struct Entry {
    std::string name;
    Kind kind = Kind::regular;
    std::string data;
    bool readOnly = false;
    std::string linkTarget;  // for symlinks
    std::uint64_t inode = 0;
    FileTimes times;
    int links = 1;  // names the file has (a hard link elsewhere makes 2)
    std::uint64_t allocated = 0;  // the space held for its data, as status() gives it
  };

  FakeFileSystem();

  // The directory.
  void addFile(const std::string& name, const std::string& data = {}, bool readOnly = false);
  // A new file that the directory lists before every other entry, as a file system may list a
  // new name in a slot an old one left.
  void addFileFirst(const std::string& name, const std::string& data = {});
  void addDirectory(const std::string& name);
  void addFifo(const std::string& name);
  void addSymlink(const std::string& name, const std::string& target);
  void erase(const std::string& name);
  // Appends to an existing file, as a writer outside the run would; its times move on.
  void append(const std::string& name, const std::string& data);
  // Replaces an existing file's data in place (the same file, cut and written again); its times
  // move on.
  void rewrite(const std::string& name, const std::string& data);
  // Gives an existing file another name, as a rename does: the same file, its data's time kept,
  // its status time moved on.
  void rename(const std::string& from, const std::string& to);
  void setLinks(const std::string& name, int links);
  // The space status() says the file holds, as a cut under way still holds it.
  void setAllocated(const std::string& name, std::uint64_t bytes);
  // The lock of another process on a file: lock() on it is refused while it is set.
  void setLockedElsewhere(const std::string& name, bool locked);
  // Another program's handle on a file that does not share its deletion: openForRemoval of it
  // gives the sharing violation while it is set.
  void setInUseElsewhere(const std::string& name, bool inUse);
  // A name that reaches a file elsewhere, as a link does on a file system that follows links
  // by itself: openForRemoval passes it over.
  void setLeadsElsewhere(const std::string& name);
  // Whether some handle of the run holds the lock on the file.
  bool lockedByRun(const std::string& name) const;
  FileTimes timesOf(const std::string& name) const;
  // Gives a file times of its own, as a copy that keeps its data's time (while its status
  // changes now), or a clock that was wrong, would.
  void setTimes(const std::string& name, const FileTimes& times);
  // The clock as the next change would stamp it.
  FileTime now() const { return now_; }
  // Time passing with nothing happening.
  void advanceClock(std::int64_t seconds) { now_.seconds += seconds; }
  bool exists(const std::string& name) const;
  std::string contents(const std::string& name) const;  // "" when missing
  std::vector<std::string> names() const;               // in directory order
  // Files removed by remove() requests, in order.
  const std::vector<std::string>& removed() const { return removed_; }

  // Faults. nth counts calls of that request from 1, from the moment the fault is set.
  // With extendedError set, extendedError() reports it after the fault fires.
  void failCall(Request request, int nth, RequestStatus status, bool persistent = false,
                std::uint16_t extendedError = 0);
  void clearFaults();
  int faultsFired() const { return faultsFired_; }
  // Runs hook right before the nth call (from now) of request is served.
  void beforeCall(Request request, int nth, std::function<void()> hook);
  // Runs hook right before the nth open request (from now) that names name is served.
  void beforeOpening(const std::string& name, int nth, std::function<void()> hook);
  int calls(Request request) const { return calls_[static_cast<int>(request)]; }
  int totalCalls() const;
  // A short-write disk: once this many bytes in all have been written, writes come up short.
  void setDiskCapacity(std::size_t bytes) { diskCapacity_ = bytes; }
  void setDosMajor(std::uint8_t major) { dosMajor_ = major; }
  // What extendedError() reports until the next failure.
  void setExtendedError(std::uint16_t code) { extendedError_ = code; }
  // As an SMB client that will not cut a file opened only for writing: truncate() through a
  // write-only handle fails as the device did ("Input/output error").
  void setRefusesWriteOnlyCut(bool refuses) { refusesWriteOnlyCut_ = refuses; }
  // What ignoresLetterCase() answers from the start, as on Windows, and learnLetterCase()
  // changes nothing; the directory's name requests stay case-sensitive unless it folds case too.
  // Its listings give names upper-cased while the answer is yes.
  void setIgnoresLetterCase(bool ignores) {
    ignoresLetterCase_ = ignores;
    knowsLetterCase_ = ignores;
  }
  // A directory that takes names without regard to the case of ASCII letters, as a FAT or SMB
  // volume or an ext4 casefold directory does on Linux: every name request reaches an entry
  // under any spelling, and an entry keeps the spelling it was made with. ignoresLetterCase()
  // answers what learnLetterCase() last found.
  void setFoldsLetterCase(bool folds) { foldsLetterCase_ = folds; }
  // Makes first to last lead bytes, as a double-byte code page's are (none to begin with).
  void setLeadBytes(unsigned char first, unsigned char last) {
    for (unsigned byte = first; byte <= last; ++byte) leadBytes_[byte] = true;
  }
  // Directories outside the queue directory, named by full names ("/held"), the only places a
  // move can reach. One on another device refuses every move into it as a move across file
  // systems does; one that cannot move without replacing refuses them as such a file system
  // does. directoryIdentity gives each its own identity, a name registered by addOutsideFile
  // the answer for a file, any other full name but "/queue" the answer for a missing one, and
  // every other name the queue directory's.
  void addOutsideDirectory(const std::string& path, std::uint64_t device = 1);
  void addOutsideFile(const std::string& path);
  void setRefusesNoReplace(const std::string& path) { refusingNoReplace_.push_back(path); }
  // The names in an outside directory, in the order they came, and one of its files.
  std::vector<std::string> namesIn(const std::string& path) const;
  const Entry* outsideEntry(const std::string& path, const std::string& name) const;
  // The directories changeDirectory was asked for, in order.
  const std::vector<std::string>& directoryChanges() const { return directoryChanges_; }
  // Handles that are open right now.
  int openHandles() const { return static_cast<int>(handles_.size()); }

  // FileSystem.
  std::uint8_t dosMajor() override { return dosMajor_; }
  std::uint16_t extendedError() override { return extendedError_; }
  // The words a system would give for the last failure: "Permission denied" for access denied,
  // and so on; for a refusal of a file of the wrong kind, the refusal's own ("a symbolic link").
  bool ignoresLetterCase() const override { return ignoresLetterCase_; }
  // ASCII letters only, where letter case is ignored.
  void upperCaseName(std::string& name) const override;
  bool isLeadByte(unsigned char byte) const override { return leadBytes_[byte]; }
  // Where setIgnoresLetterCase made the answer the platform's own, nothing is asked.
  RequestStatus learnLetterCase(PlatformHandle handle, std::string_view name) override;
  // Where ignoresLetterCase() answers true, as Windows: nothing is looked for.
  RequestStatus spellingsOf(std::string_view name,
                            std::vector<std::string>& spellings) override;
  RequestStatus findFirst(std::string_view pattern, std::uint8_t attributes,
                          FindBuffer& found) override;
  RequestStatus findNext(FindBuffer& found) override;
  RequestStatus open(std::string_view name, AccessMode mode, LinkPolicy links,
                     PlatformHandle& handle) override;
  RequestStatus create(std::string_view name, PlatformHandle& handle) override;
  RequestStatus read(PlatformHandle handle, void* buffer, std::size_t size,
                     std::size_t& got) override;
  RequestStatus write(PlatformHandle handle, const void* buffer, std::size_t size,
                      std::size_t& written) override;
  RequestStatus truncate(PlatformHandle handle) override;
  RequestStatus seekToEnd(PlatformHandle handle) override;
  RequestStatus close(PlatformHandle handle) override;
  RequestStatus identity(PlatformHandle handle, FileIdentity& identity) override;
  RequestStatus lock(PlatformHandle handle) override;
  RequestStatus touch(PlatformHandle handle, FileTimes& times) override;
  RequestStatus times(std::string_view name, FileTimes& times) override;
  // Counted, and failed on demand, as a times request: a run asks one or the other of a file.
  RequestStatus timesWithLink(std::string_view name, NameTimes& times) override;
  RequestStatus status(PlatformHandle handle, FileStatus& status) override;
  RequestStatus statusOf(std::string_view name, FileStatus& status) override;
  // Moves the clock on by the time asked for; nothing else happens.
  void pause(std::int32_t milliseconds) override;
  // Its place is the one directory, whose identity directoryIdentity gives for every name.
  RequestStatus openForAppend(std::string_view name, PlatformHandle& handle,
                              FilePlace& place) override;
  RequestStatus changeDirectory(std::string_view name) override;
  // The fake's one directory is "/queue", whatever it was changed to; every name is in it.
  RequestStatus currentDirectory(std::string& name) override;
  RequestStatus directoryIdentity(std::string_view name, FileIdentity& identity) override;
  RequestStatus locate(std::string_view name, FileIdentity& directory,
                       std::string& baseName) override;
  RequestStatus remove(std::string_view name) override;
  // Opens nothing, as the platforms that never follow a link at a removal do; removeOpened
  // then removes by the name.
  RequestStatus openForRemoval(std::string_view name, RemovalTarget& target) override;
  RequestStatus attributes(std::string_view name, std::uint8_t& attributes) override;
  RequestStatus moveOpened(RemovalTarget& target, std::string_view destination) override;
  RequestStatus makeDirectory(std::string_view name) override;
  RequestStatus fullName(std::string_view name, std::string& full) override;
  char directorySeparator() const override { return '/'; }

 private:
  struct OutsideDirectory {
    std::string path;
    FileIdentity identity;
    std::vector<Entry> entries;
  };
  OutsideDirectory* outside(std::string_view path);
  const OutsideDirectory* outside(std::string_view path) const;
  bool isOutsideFile(std::string_view path) const;

  struct Fault {
    Request request;
    int atCall;  // absolute call number of that request
    RequestStatus status;
    bool persistent;
    std::uint16_t extendedError;
  };
  struct Hook {
    Request request;
    int atCall;
    std::function<void()> run;
  };
  struct OpenFile {
    std::uint64_t inode;
    AccessMode mode;
    std::size_t position = 0;
    bool locked = false;
    bool append = false;
  };

  // Counts the call, runs hooks, and gives the injected status if a fault fires.
  std::optional<RequestStatus> enter(Request request);
  RequestStatus fail(std::uint16_t dosError);
  // A refusal of the platform's own, with its words.
  RequestStatus refuse(std::uint16_t dosError, std::string words);
  RequestStatus scanNext(FindBuffer& found);  // the search step of findFirst and findNext
  bool sameName(std::string_view left, std::string_view right) const;
  Entry* find(std::string_view name);
  const Entry* find(std::string_view name) const;
  Entry* resolve(std::string_view name);  // follows symlinks (up to a few levels)
  Entry* byInode(std::uint64_t inode);
  const Entry* byInode(std::uint64_t inode) const;
  FileTime tick();  // the clock, moved on by one change
  void stamp(Entry& entry) { entry.times.modified = entry.times.changed = tick(); }

  std::vector<Entry> entries_;
  std::map<PlatformHandle, OpenFile> handles_;
  PlatformHandle nextHandle_ = 5;
  std::uint64_t nextInode_ = 100;
  std::vector<std::string> removed_;
  std::vector<Fault> faults_;
  std::vector<Hook> hooks_;
  struct NamedHook {
    std::string name;
    int remaining;  // openings of name still to pass
    std::function<void()> run;
  };
  std::vector<NamedHook> openingHooks_;
  int calls_[kRequestKinds] = {};
  int faultsFired_ = 0;
  std::uint16_t extendedError_ = 0;
  std::uint8_t dosMajor_ = 3;
  bool ignoresLetterCase_ = false;
  std::array<bool, 256> leadBytes_{};
  bool knowsLetterCase_ = false;  // the answer is fixed: learnLetterCase asks nothing
  bool foldsLetterCase_ = false;
  bool refusesWriteOnlyCut_ = false;
  std::size_t diskCapacity_ = static_cast<std::size_t>(-1);
  std::size_t bytesWritten_ = 0;
  // The search in progress: the pattern and the next index into entries_.
  std::vector<std::string> lockedElsewhere_;
  std::vector<std::string> inUseElsewhere_;
  std::vector<std::string> leadElsewhere_;
  std::vector<std::string> directoryChanges_;
  std::vector<OutsideDirectory> outsideDirectories_;
  std::vector<std::string> outsideFiles_;
  std::vector<std::string> refusingNoReplace_;
  FileTime now_{1'000'000'000, 0};
  std::string searchPattern_;
  std::size_t searchNext_ = 0;
  bool searching_ = false;
};

}  // namespace tiksweep::testing

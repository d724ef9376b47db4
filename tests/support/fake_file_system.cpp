/*
 * Plays the disk and the operating system in memory, so that tests can lay out files, run code
 * against them and make chosen calls fail. Entries stand in a vector whose order is the order a
 * search lists them in, and open handles refer to them by inode, so a handle survives a rename.
 * Requests that can be made to fail pass through enter, which counts the call, runs hooks that are
 * due and may return a fault in place of the work. Directories outside the queue are kept in a
 * list of their own, looked up by path.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/name_slot.h"
#include "platform/wildcard_match.h"

namespace tiksweep::testing {

const char* requestName(Request request) {
  // The table is indexed by the enumerator's value, so its order must follow that of Request. A
  // list shorter than kRequestKinds would leave null pointers at its end.
  static const char* const kNames[kRequestKinds] = {
      "findFirst", "findNext", "open",     "create", "read",  "write",  "truncate",  "seekToEnd",
      "close",     "identity", "lock",     "touch",  "times", "remove", "attributes",
      "openForAppend", "changeDirectory", "status", "statusOf", "openForRemoval", "spellingsOf",
      "learnLetterCase", "pause", "moveOpened", "makeDirectory"};
  return kNames[static_cast<int>(request)];
}

namespace {

// What a POSIX system would say for a failure of that meaning.
std::string systemTextFor(const RequestStatus& status, std::uint16_t extendedError) {
  // A critical error is decided first, since its DOS code does not choose the text.
  if (status.critical) return "Input/output error";
  switch (status.dosError) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return "No such file or directory";
    case dos::kAccessDenied:
      // One DOS code covers two cases here; the extended error tells a file held by someone else
      // from one whose permissions forbid the access.
      return extendedError == dos::kSharingViolation || extendedError == dos::kLockViolation
                 ? "Resource temporarily unavailable"
                 : "Permission denied";
    case dos::kInvalidHandle:
      return "Bad file descriptor";
    default:
      return "error " + std::to_string(status.dosError);
  }
}

}  // namespace

FakeFileSystem::FakeFileSystem() = default;

void FakeFileSystem::addFile(const std::string& name, const std::string& data, bool readOnly) {
  // Adding a name again replaces the old entry: the new one has a fresh inode and stands last in
  // the search order. Handles opened on the old one no longer find an entry.
  erase(name);
  entries_.push_back({name, Kind::regular, data, readOnly, {}, nextInode_++, {}, 1});
  stamp(entries_.back());
}

void FakeFileSystem::addFileFirst(const std::string& name, const std::string& data) {
  addFile(name, data);
  // Moves the entry just added from the end to the front and keeps the others in order: a, b, new
  // becomes new, a, b. A search then meets it first.
  std::rotate(entries_.begin(), entries_.end() - 1, entries_.end());
}

void FakeFileSystem::addDirectory(const std::string& name) {
  erase(name);
  entries_.push_back({name, Kind::directory, {}, false, {}, nextInode_++, {}, 1});
  stamp(entries_.back());
}

void FakeFileSystem::addFifo(const std::string& name) {
  erase(name);
  entries_.push_back({name, Kind::fifo, {}, false, {}, nextInode_++, {}, 1});
  stamp(entries_.back());
}

void FakeFileSystem::addSymlink(const std::string& name, const std::string& target) {
  erase(name);
  entries_.push_back({name, Kind::symlink, {}, false, target, nextInode_++, {}, 1});
  stamp(entries_.back());
}

void FakeFileSystem::erase(const std::string& name) {
  // Handles on the erased entry stay in handles_, as on a POSIX system where a file can be removed
  // while open. Their inode then leads to no entry.
  std::erase_if(entries_, [&](const Entry& e) { return sameName(e.name, name); });
}

void FakeFileSystem::append(const std::string& name, const std::string& data) {
  if (Entry* e = find(name)) {
    e->data += data;
    stamp(*e);
  }
}

void FakeFileSystem::rewrite(const std::string& name, const std::string& data) {
  if (Entry* e = find(name)) {
    // The inode, the links and the read-only flag stay, so an open handle sees the new data.
    // Calling addFile instead would make a different file of the same name.
    e->data = data;
    stamp(*e);
  }
}

void FakeFileSystem::rename(const std::string& from, const std::string& to) {
  if (find(from) == nullptr) return;
  erase(to);
  // Looked up again because erasing can shift the entries in the vector, which would leave an
  // earlier pointer on the wrong one.
  Entry* e = find(from);
  e->name = to;
  // A rename touches neither the data nor the inode, so the change time is the one that moves.
  e->times.changed = tick();
}

void FakeFileSystem::setAllocated(const std::string& name, std::uint64_t bytes) {
  // The allocated size is independent of the data's length and is reported by the status requests
  // as set here.
  if (Entry* e = find(name)) e->allocated = bytes;
}

void FakeFileSystem::setLinks(const std::string& name, int links) {
  if (Entry* e = find(name)) e->links = links;
}

void FakeFileSystem::setLockedElsewhere(const std::string& name, bool locked) {
  // Taking the name out first keeps it in the list at most once, however often it is set, so one
  // call with false is enough to clear it.
  std::erase(lockedElsewhere_, name);
  if (locked) lockedElsewhere_.push_back(name);
}

void FakeFileSystem::setInUseElsewhere(const std::string& name, bool inUse) {
  std::erase(inUseElsewhere_, name);
  if (inUse) inUseElsewhere_.push_back(name);
}

void FakeFileSystem::setLeadsElsewhere(const std::string& name) { leadElsewhere_.push_back(name); }

bool FakeFileSystem::lockedByRun(const std::string& name) const {
  const Entry* e = find(name);
  if (e == nullptr) return false;
  // The comparison is by inode, so a lock taken before a rename is still found under the new name.
  for (const auto& [handle, file] : handles_)
    if (file.inode == e->inode && file.locked) return true;
  return false;
}

FileTimes FakeFileSystem::timesOf(const std::string& name) const {
  const Entry* e = find(name);
  return e ? e->times : FileTimes{};
}

void FakeFileSystem::setTimes(const std::string& name, const FileTimes& times) {
  // Sets the times as given and leaves the clock alone, unlike the changes that stamp an entry.
  if (Entry* e = find(name)) e->times = times;
}

FileTime FakeFileSystem::tick() {
  // Hands out the present time and then moves the clock on by one nanosecond, so that successive
  // stamps differ even when no time is paused between them. After 999,999,999 nanoseconds the
  // count returns to 0 and a second is added.
  const FileTime stamped = now_;
  if (++now_.nanoseconds == 1'000'000'000) {
    now_.nanoseconds = 0;
    ++now_.seconds;
  }
  return stamped;
}

bool FakeFileSystem::exists(const std::string& name) const { return find(name) != nullptr; }

std::string FakeFileSystem::contents(const std::string& name) const {
  const Entry* e = find(name);
  return e ? e->data : std::string();
}

std::vector<std::string> FakeFileSystem::names() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

void FakeFileSystem::failCall(Request request, int nth, RequestStatus status, bool persistent,
                              std::uint16_t extendedError) {
  // The nth call is counted from now, not from the start: after three opens, nth 1 makes the
  // fourth fail. A persistent fault also hits the calls after it.
  faults_.push_back({request, calls(request) + nth, status, persistent, extendedError});
}

void FakeFileSystem::clearFaults() {
  // Hooks set by beforeOpening are kept, and so are the call counts.
  faults_.clear();
  hooks_.clear();
}

void FakeFileSystem::beforeOpening(const std::string& name, int nth, std::function<void()> hook) {
  // This hook counts the opens of one name, spelt exactly so, whereas beforeCall counts a kind of
  // request whatever the name.
  openingHooks_.push_back({name, nth, std::move(hook)});
}

void FakeFileSystem::beforeCall(Request request, int nth, std::function<void()> hook) {
  hooks_.push_back({request, calls(request) + nth, std::move(hook)});
}

int FakeFileSystem::totalCalls() const {
  int total = 0;
  for (int c : calls_) total += c;
  return total;
}

std::optional<RequestStatus> FakeFileSystem::enter(Request request) {
  const int call = ++calls_[static_cast<int>(request)];
  // Hooks run before the faults are looked at, so a change made by a hook takes place even if the
  // same call is then made to fail.
  for (auto& hook : hooks_)
    if (hook.request == request && hook.atCall == call && hook.run) {
      auto run = std::move(hook.run);
      // Emptied before it runs, so that the hook fires once.
      hook.run = nullptr;
      run();
    }
  for (const auto& fault : faults_) {
    if (fault.request != request) continue;
    // With atCall 4, a single fault hits call 4, and a persistent one hits 4, 5 and onwards. The
    // first fault in the list that fits wins.
    if (call == fault.atCall || (fault.persistent && call > fault.atCall)) {
      ++faultsFired_;
      // A fault without an extended error of its own reports its DOS code there, as fail does.
      extendedError_ = fault.extendedError != 0 ? fault.extendedError : fault.status.dosError;
      return RequestStatus(fault.status.code(), fault.status.words().empty()
                                                    ? systemTextFor(fault.status, extendedError_)
                                                    : std::string(fault.status.words()));
    }
  }
  return std::nullopt;
}

RequestStatus FakeFileSystem::fail(std::uint16_t dosError) {
  // The extended error is kept beside the returned status, so it must be set on each path that
  // fails; here both carry the same code.
  extendedError_ = dosError;
  return RequestStatus::failure(dosError,
                                systemTextFor(RequestStatus::failure(dosError), dosError));
}

RequestStatus FakeFileSystem::refuse(std::uint16_t dosError, std::string words) {
  extendedError_ = dosError;
  // Like fail, but with the caller's words, for refusals whose reason the DOS code alone would not
  // tell.
  return RequestStatus::failure(dosError, std::move(words));
}

bool FakeFileSystem::sameName(std::string_view left, std::string_view right) const {
  // foldsLetterCase_ decides how the fake disk matches names. What the code under test has been
  // told or has learned about that is held apart, in knowsLetterCase_ and ignoresLetterCase_.
  if (!foldsLetterCase_) return left == right;
  // Passing both ends makes names of different length unequal, so a name does not match one that
  // merely begins with it.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](char l, char r) { return upperAscii(l) == upperAscii(r); });
}

FakeFileSystem::Entry* FakeFileSystem::find(std::string_view name) {
  for (auto& e : entries_)
    if (sameName(e.name, name)) return &e;
  return nullptr;
}

const FakeFileSystem::Entry* FakeFileSystem::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (sameName(e.name, name)) return &e;
  return nullptr;
}

FakeFileSystem::Entry* FakeFileSystem::resolve(std::string_view name) {
  Entry* e = find(name);
  // Follows at most eight links. A link to itself, or a longer chain, is still a link after that
  // and gives null, as does a link whose target is missing.
  for (int depth = 0; e != nullptr && e->kind == Kind::symlink && depth < 8; ++depth)
    e = find(e->linkTarget);
  return (e != nullptr && e->kind == Kind::symlink) ? nullptr : e;
}

FakeFileSystem::Entry* FakeFileSystem::byInode(std::uint64_t inode) {
  // Gives null once the entry was erased or moved to an outside directory, so callers holding a
  // handle must allow for a file that is gone.
  for (auto& e : entries_)
    if (e.inode == inode) return &e;
  return nullptr;
}

const FakeFileSystem::Entry* FakeFileSystem::byInode(std::uint64_t inode) const {
  for (const auto& e : entries_)
    if (e.inode == inode) return &e;
  return nullptr;
}

void FakeFileSystem::upperCaseName(std::string& name) const {
  // Names keep their spelling unless letter case is known not to matter.
  if (!ignoresLetterCase_) return;
  for (char& c : name) c = upperAscii(c);
}

RequestStatus FakeFileSystem::learnLetterCase(PlatformHandle handle, std::string_view name) {
  if (auto injected = enter(Request::learnLetterCase)) return *injected;
  // An answer already known is kept, and the handle is then not even checked.
  if (knowsLetterCase_) return RequestStatus::success();
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  std::string turned(name);
  // When no letter could be turned there is nothing to probe with, and the setting stays as it
  // was.
  if (!turnAsciiCase(turned)) return RequestStatus::success();
  const Entry* other = find(turned);
  // Case is ignored if the other spelling reaches the very file behind the handle. The file must
  // have a single link, because with two links both spellings could be separate names of the same
  // inode.
  ignoresLetterCase_ = other != nullptr && other->kind == Kind::regular &&
                       other->inode == it->second.inode && other->links == 1;
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::spellingsOf(std::string_view name,
                                          std::vector<std::string>& spellings) {
  spellings.clear();
  if (auto injected = enter(Request::spellingsOf)) return *injected;
  // Where case does not matter the list stays empty and the call still succeeds, so an empty list
  // does not prove that the file is missing.
  if (knowsLetterCase_ && ignoresLetterCase_) return RequestStatus::success();
  // A name that is found as asked is the sole answer, even if others differ from it in case alone.
  // Those are gathered only when the lookup fails.
  if (find(name) != nullptr) {
    spellings.emplace_back(name);
    return RequestStatus::success();
  }
  for (const Entry& e : entries_)
    if (std::equal(e.name.begin(), e.name.end(), name.begin(), name.end(),
                   [](char l, char r) { return upperAscii(l) == upperAscii(r); }))
      spellings.push_back(e.name);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::findFirst(std::string_view pattern, std::uint8_t,
                                        FindBuffer& found) {
  if (auto injected = enter(Request::findFirst)) return *injected;
  // The search covers the queue directory alone, so a pattern with a path is refused.
  if (pattern.find('/') != std::string_view::npos) return fail(dos::kPathNotFound);
  searchPattern_ = std::string(pattern);
  searchNext_ = 0;
  searching_ = true;
  found.resetUnlistable();
  // The first match is found like a find-next, but without counting one: a fault set on find
  // next must fire on the nth find next the caller makes.
  RequestStatus first = scanNext(found);
  // A search without a match ends in "file not found" on the first call but in "no more files" on
  // later ones, so the code is translated here.
  if (first == RequestStatus::failure(dos::kNoMoreFiles)) return fail(dos::kFileNotFound);
  return first;
}

RequestStatus FakeFileSystem::findNext(FindBuffer& found) {
  if (auto injected = enter(Request::findNext)) return *injected;
  return scanNext(found);
}

RequestStatus FakeFileSystem::scanNext(FindBuffer& found) {
  // Once a search has run out, further calls keep failing until findFirst starts a new one.
  if (!searching_) return fail(dos::kNoMoreFiles);
  while (searchNext_ < entries_.size()) {
    // The position is an index into entries_ and moves on before the entry is examined, so
    // passed-over entries are not met again. Files appended during the search are still reached.
    const Entry& e = entries_[searchNext_++];
    if (!wildcardMatches(searchPattern_, e.name)) continue;
    // A link to a regular file is listed under its own name. Directories, FIFOs and dangling links
    // are left out.
    const Entry* target = resolve(e.name);
    if (target == nullptr || target->kind != Kind::regular) continue;
    if (!NameSlot::carries(e.name)) {
      // A name that NameSlot cannot carry is reported through passOver, and the search goes on to
      // the next match.
      found.passOver(e.name);
      continue;
    }
    std::string spelt = e.name;
    upperCaseName(spelt);
    found.setName(spelt);
    return RequestStatus::success();
  }
  searching_ = false;
  return fail(dos::kNoMoreFiles);
}

RequestStatus FakeFileSystem::open(std::string_view name, AccessMode mode, LinkPolicy links,
                                   PlatformHandle& handle) {
  handle = kNoHandle;
  // These hooks run before the call is counted and before the lookup, so a hook can remove or
  // replace the file at the last moment before it is opened. The count falls with each open of the
  // name, and the hook runs when it reaches 0.
  for (auto& hook : openingHooks_)
    if (hook.run && hook.name == name && --hook.remaining == 0) {
      auto run = std::move(hook.run);
      hook.run = nullptr;
      run();
    }
  if (auto injected = enter(Request::open)) return *injected;
  Entry* e = find(name);
  if (e == nullptr) return fail(dos::kFileNotFound);
  if (e->kind == Kind::symlink) {
    // Refused for being a link, before its target is looked at, so a dangling link gets the same
    // answer under this policy.
    if (links == LinkPolicy::refuse) return refuse(dos::kAccessDenied, "a symbolic link");
    e = resolve(name);
    if (e == nullptr) return fail(dos::kFileNotFound);
  }
  if (e->kind != Kind::regular) return refuse(dos::kAccessDenied, "not a regular file");
  // The read-only flag and the link count matter only to a handle that can write. With a second
  // link, writing would change the file under its other name too.
  if (mode != AccessMode::readOnly && e->readOnly) return fail(dos::kAccessDenied);
  if (mode != AccessMode::readOnly && e->links != 1)
    return refuse(dos::kAccessDenied, std::to_string(e->links) + " links");
  handle = nextHandle_++;
  handles_[handle] = OpenFile{e->inode, mode, 0};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::create(std::string_view name, PlatformHandle& handle) {
  handle = kNoHandle;
  if (auto injected = enter(Request::create)) return *injected;
  // The lookup does not follow links, so a dangling link also counts as an existing name. An
  // existing file is neither opened nor emptied.
  if (find(name) != nullptr) return fail(dos::kFileExists);
  entries_.push_back({std::string(name), Kind::regular, {}, false, {}, nextInode_++, {}, 1});
  stamp(entries_.back());
  handle = nextHandle_++;
  handles_[handle] = OpenFile{entries_.back().inode, AccessMode::readWrite, 0};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::read(PlatformHandle handle, void* buffer, std::size_t size,
                                   std::size_t& got) {
  got = 0;
  if (auto injected = enter(Request::read)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  if (it->second.mode == AccessMode::writeOnly) return fail(dos::kAccessDenied);
  Entry* e = byInode(it->second.inode);
  if (e == nullptr) return RequestStatus::success();  // removed while open: nothing left to read
  // At or past the end the call succeeds with got at 0, which is how a reader sees the end of the
  // file. With 10 bytes of data, a position of 8 and a size of 4, got is 2.
  if (it->second.position < e->data.size()) {
    got = std::min(size, e->data.size() - it->second.position);
    std::memcpy(buffer, e->data.data() + it->second.position, got);
    it->second.position += got;
  }
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::write(PlatformHandle handle, const void* buffer, std::size_t size,
                                    std::size_t& written) {
  written = 0;
  if (auto injected = enter(Request::write)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  if (it->second.mode == AccessMode::readOnly) return fail(dos::kAccessDenied);
  // An appending handle goes to the present end before each write, so data added meanwhile through
  // another handle is not overwritten.
  if (it->second.append)
    if (const Entry* e = byInode(it->second.inode)) it->second.position = e->data.size();
  // The capacity limits the bytes written over the whole life of the object; removing or cutting
  // files gives none back. With a capacity of 100 and 90 used, a write of 20 stores 10 and still
  // reports success, so a caller must compare written with the size it asked for.
  const std::size_t room = diskCapacity_ > bytesWritten_ ? diskCapacity_ - bytesWritten_ : 0;
  written = std::min(size, room);
  bytesWritten_ += written;
  Entry* e = byInode(it->second.inode);
  if (e != nullptr) {
    auto& data = e->data;
    // A position past the end, as after a cut, leaves a gap that is filled with zero bytes.
    if (data.size() < it->second.position + written) data.resize(it->second.position + written);
    std::memcpy(data.data() + it->second.position, buffer, written);
    // A write that stored nothing leaves the times as they were.
    if (written > 0) stamp(*e);
  }
  // The position and the used capacity move on even when the file was removed while open; the
  // bytes then go nowhere.
  it->second.position += written;
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::truncate(PlatformHandle handle) {
  if (auto injected = enter(Request::truncate)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  if (it->second.mode == AccessMode::readOnly) return fail(dos::kAccessDenied);
  // Plays a system that cuts a file only through a handle that can also read; a read-write handle
  // still succeeds.
  if (refusesWriteOnlyCut_ && it->second.mode == AccessMode::writeOnly) {
    extendedError_ = 0;
    return RequestStatus::criticalError(critical::kWriteFault, "Input/output error");
  }
  if (Entry* e = byInode(it->second.inode)) {
    // As on a real file system, cutting a file that is already empty changes nothing.
    if (!e->data.empty()) stamp(*e);
    // The handle's position stays where it was. Without seekToEnd, the next write through a handle
    // at 5 that does not append would leave five zero bytes in front.
    e->data.clear();
  }
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::seekToEnd(PlatformHandle handle) {
  if (auto injected = enter(Request::seekToEnd)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  if (Entry* e = byInode(it->second.inode)) it->second.position = e->data.size();
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::close(PlatformHandle handle) {
  // An injected failure returns before the handle is dropped, so the handle stays open and keeps
  // its lock.
  if (auto injected = enter(Request::close)) return *injected;
  // The lock is part of the handle's record, so closing releases it.
  if (handles_.erase(handle) == 0) return fail(dos::kInvalidHandle);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::identity(PlatformHandle handle, FileIdentity& identity) {
  if (auto injected = enter(Request::identity)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  // Answered from the handle, so it works for a file that has since been renamed or removed.
  // Device 1 is the queue's.
  identity = FileIdentity{1, it->second.inode};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::lock(PlatformHandle handle) {
  if (auto injected = enter(Request::lock)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  // Locks held elsewhere are listed by name, so the entry's present name is looked up; locks held
  // by this run are compared by inode.
  const Entry* e = byInode(it->second.inode);
  const bool elsewhere =
      e != nullptr && std::find(lockedElsewhere_.begin(), lockedElsewhere_.end(), e->name) !=
                          lockedElsewhere_.end();
  bool byOtherHandle = false;
  for (const auto& [other, file] : handles_)
    if (other != handle && file.inode == it->second.inode && file.locked) byOtherHandle = true;
  if (elsewhere || byOtherHandle) {
    // The status says access denied, and the extended error alone tells that a lock was the cause.
    extendedError_ = dos::kLockViolation;
    return RequestStatus::failure(dos::kAccessDenied, "Resource temporarily unavailable");
  }
  it->second.locked = true;
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::touch(PlatformHandle handle, FileTimes& times) {
  times = {};
  if (auto injected = enter(Request::touch)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  if (Entry* e = byInode(it->second.inode)) {
    // Stamps the file and returns the very times it stored, so the caller learns what the file
    // system's clock says. A file removed while open gives empty times and success.
    stamp(*e);
    times = e->times;
  }
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::times(std::string_view name, FileTimes& times) {
  times = {};
  if (auto injected = enter(Request::times)) return *injected;
  // Links are followed, so these are the target's times; timesWithLink gives the link's own as
  // well.
  const Entry* e = resolve(name);
  if (e == nullptr) return fail(dos::kFileNotFound);
  times = e->times;
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::timesWithLink(std::string_view name, NameTimes& times) {
  times = {};
  // Counted as Request::times, so the two calls share one count and a fault set on times can hit
  // either.
  if (auto injected = enter(Request::times)) return *injected;
  const Entry* own = find(name);
  if (own == nullptr) return fail(dos::kFileNotFound);
  if (own->kind != Kind::symlink) {
    times.file = own->times;
    return RequestStatus::success();
  }
  const Entry* target = resolve(name);
  if (target == nullptr) return fail(dos::kFileNotFound);
  // The true marks a name that is a link, whose own times stand beside those of its target.
  times = NameTimes{target->times, true, own->times};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::status(PlatformHandle handle, FileStatus& status) {
  status = {};
  if (auto injected = enter(Request::status)) return *injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos::kInvalidHandle);
  const Entry* e = byInode(it->second.inode);
  // A file removed while open keeps its last status.
  if (e != nullptr) status = FileStatus{FileIdentity{1, e->inode}, e->data.size(), e->allocated, e->times};
  else status.identity = FileIdentity{1, it->second.inode};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::statusOf(std::string_view name, FileStatus& status) {
  status = {};
  if (auto injected = enter(Request::statusOf)) return *injected;
  // Goes by the name's present target, while status stays with the file that was opened. Comparing
  // the two identities shows whether the name still leads to the same file.
  const Entry* e = resolve(name);
  if (e == nullptr) return fail(dos::kFileNotFound);
  status = FileStatus{FileIdentity{1, e->inode}, e->data.size(), e->allocated, e->times};
  return RequestStatus::success();
}

void FakeFileSystem::pause(std::int32_t milliseconds) {
  // Does not wait: the clock is moved instead, so tests with pauses run at once. The call is
  // counted directly and not through enter, so hooks and faults set on pause have no effect.
  ++calls_[static_cast<int>(Request::pause)];
  now_ = now_.movedBy(milliseconds);
}

RequestStatus FakeFileSystem::openForAppend(std::string_view name, PlatformHandle& handle,
                                            FilePlace& place) {
  handle = kNoHandle;
  place = {};
  if (auto injected = enter(Request::openForAppend)) return *injected;
  Entry* e = find(name);
  if (e != nullptr && e->kind == Kind::symlink)
    return refuse(dos::kAccessDenied, resolve(name) == nullptr
                                          ? "a symbolic link to a file that does not exist"
                                          : "a symbolic link");
  // A missing file is created here and then goes through the same checks as an existing one.
  if (e == nullptr) {
    entries_.push_back({std::string(name), Kind::regular, {}, false, {}, nextInode_++, {}, 1});
    stamp(entries_.back());
    // The pointer is taken after the insertion, which may have moved the entries in memory.
    e = &entries_.back();
  }
  if (e->kind != Kind::regular) return refuse(dos::kAccessDenied, "not a regular file");
  if (e->readOnly) return fail(dos::kAccessDenied);
  if (e->links != 1) return refuse(dos::kAccessDenied, std::to_string(e->links) + " links");
  handle = nextHandle_++;
  // The handle starts at the end and goes there again before each write. It is write-only, so read
  // refuses it.
  handles_[handle] = OpenFile{e->inode, AccessMode::writeOnly, e->data.size(), false, true};
  // The name comes from the entry and not from the request, so the place carries the stored
  // spelling.
  place = FilePlace{FileIdentity{1, 1}, e->name};
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::changeDirectory(std::string_view name) {
  if (auto injected = enter(Request::changeDirectory)) return *injected;
  // The change is only recorded; later lookups still go to the same entries.
  directoryChanges_.emplace_back(name);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::currentDirectory(std::string& name) {
  // The queue always has this path here. The call does not pass through enter, so it is neither
  // counted nor made to fail.
  name = "/queue";
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::directoryIdentity(std::string_view name, FileIdentity& identity) {
  identity = {};
  // Outside directories and files are tried first. Of the remaining names, an absolute path other
  // than the queue's own is not found, and the rest, relative names included, give the queue's
  // identity.
  if (const OutsideDirectory* directory = outside(name)) {
    identity = directory->identity;
    return RequestStatus::success();
  }
  if (isOutsideFile(name)) return refuse(dos::kPathNotFound, "Not a directory");
  if (name.starts_with('/') && name != "/queue") return fail(dos::kPathNotFound);
  identity = FileIdentity{1, 1};
  return RequestStatus::success();
}

void FakeFileSystem::addOutsideDirectory(const std::string& path, std::uint64_t device) {
  // The inode comes from the counter the files use, and the device is the caller's choice: with a
  // device other than 1, a move from the queue fails as one between file systems.
  outsideDirectories_.push_back({path, FileIdentity{device, nextInode_++}, {}});
}

void FakeFileSystem::addOutsideFile(const std::string& path) { outsideFiles_.push_back(path); }

FakeFileSystem::OutsideDirectory* FakeFileSystem::outside(std::string_view path) {
  // The const overload does the search. The cast takes off only the const that as_const put on, as
  // this object is not const.
  return const_cast<OutsideDirectory*>(std::as_const(*this).outside(path));
}

const FakeFileSystem::OutsideDirectory* FakeFileSystem::outside(std::string_view path) const {
  for (const auto& directory : outsideDirectories_)
    if (directory.path == path) return &directory;
  return nullptr;
}

bool FakeFileSystem::isOutsideFile(std::string_view path) const {
  return std::find(outsideFiles_.begin(), outsideFiles_.end(), path) != outsideFiles_.end();
}

std::vector<std::string> FakeFileSystem::namesIn(const std::string& path) const {
  std::vector<std::string> names;
  // An unknown directory gives the same empty list as an empty one.
  if (const OutsideDirectory* directory = outside(path))
    for (const Entry& e : directory->entries) names.push_back(e.name);
  return names;
}

const FakeFileSystem::Entry* FakeFileSystem::outsideEntry(const std::string& path,
                                                          const std::string& name) const {
  if (const OutsideDirectory* directory = outside(path))
    for (const Entry& e : directory->entries)
      if (e.name == name) return &e;
  return nullptr;
}

RequestStatus FakeFileSystem::moveOpened(RemovalTarget& target, std::string_view destination) {
  if (auto injected = enter(Request::moveOpened)) return *injected;
  // The destination is split at its last slash: "/out/bad/X.TIC" gives the directory "/out/bad"
  // and the name "X.TIC". Without a slash there is no directory and the move fails.
  const std::size_t slash = destination.rfind('/');
  OutsideDirectory* directory =
      slash == std::string_view::npos ? nullptr : outside(destination.substr(0, slash));
  if (directory == nullptr) return fail(dos::kPathNotFound);
  if (directory->identity.device != 1) return refuse(dos::kNotSameDevice, "Invalid cross-device link");
  // Directories in this list refuse the move as a file system would that cannot rename without
  // replacing.
  if (std::find(refusingNoReplace_.begin(), refusingNoReplace_.end(), directory->path) !=
      refusingNoReplace_.end())
    return refuse(dos::kInvalidFunction, "Invalid argument");
  const std::string name(destination.substr(slash + 1));
  // An existing name is not overwritten: the move fails and both files stay as they are.
  for (const Entry& e : directory->entries)
    if (e.name == name) return refuse(dos::kFileExists, "File exists");
  const Entry* e = find(target.name);
  if (e == nullptr) return fail(dos::kFileNotFound);
  // Copied before the erase, which would destroy what e points to. The copy keeps the inode, so
  // the file is the same one in its new place.
  Entry moved = *e;
  moved.name = name;
  moved.times.changed = tick();
  erase(target.name);
  directory->entries.push_back(std::move(moved));
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::makeDirectory(std::string_view name) {
  if (auto injected = enter(Request::makeDirectory)) return *injected;
  const std::size_t slash = name.rfind('/');
  // A name without a slash becomes an entry of the queue itself. One with a path needs its parent
  // among the outside directories, so nested directories must be made from the top down.
  if (slash == std::string_view::npos) {
    if (find(name) != nullptr) return refuse(dos::kFileExists, "File exists");
    addDirectory(std::string(name));
    return RequestStatus::success();
  }
  if (outside(name) != nullptr || isOutsideFile(name))
    return refuse(dos::kFileExists, "File exists");
  const OutsideDirectory* parent = outside(name.substr(0, slash));
  if (parent == nullptr) return fail(dos::kPathNotFound);
  // The new directory lies on its parent's device, so a move into it succeeds or fails as one into
  // the parent would.
  addOutsideDirectory(std::string(name), parent->identity.device);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::fullName(std::string_view name, std::string& full) {
  // Built from the text alone, so the file need not exist: "A.TIC" gives "/queue/A.TIC", and an
  // absolute name comes back unchanged.
  full = name.starts_with('/') ? std::string(name) : "/queue/" + std::string(name);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::locate(std::string_view name, FileIdentity& directory,
                                     std::string& baseName) {
  // Any name is taken to lie in the queue directory and is returned as given, path included.
  directory = FileIdentity{1, 1};
  baseName.assign(name);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::remove(std::string_view name) {
  if (auto injected = enter(Request::remove)) return *injected;
  // A slash sends the removal to an outside directory, where names must match exactly. Without one
  // the queue is searched under its own letter-case rule.
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    OutsideDirectory* directory = outside(name.substr(0, slash));
    if (directory == nullptr) return fail(dos::kPathNotFound);
    const std::string base(name.substr(slash + 1));
    if (std::erase_if(directory->entries, [&](const Entry& e) { return e.name == base; }) == 0)
      return fail(dos::kFileNotFound);
    // Successful removals are listed in order and spelt as asked, with the path for outside files.
    // Failed ones leave no trace here.
    removed_.emplace_back(name);
    return RequestStatus::success();
  }
  Entry* e = find(name);
  if (e == nullptr) return fail(dos::kFileNotFound);
  // The name itself is judged and not a link's target, so removing a link leaves the target in
  // place.
  if (e->kind == Kind::directory || e->readOnly) return fail(dos::kAccessDenied);
  removed_.emplace_back(name);
  erase(std::string(name));
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::openForRemoval(std::string_view name, RemovalTarget& target) {
  // Existence is not checked here: a missing name succeeds, and the later remove or moveOpened
  // reports it.
  target = RemovalTarget{std::string(name)};
  if (auto injected = enter(Request::openForRemoval)) return *injected;
  const auto listed = [name](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (listed(inUseElsewhere_)) {
    extendedError_ = dos::kSharingViolation;
    // The target is emptied again, so a refused call leaves the caller no name to act on.
    target = {};
    return RequestStatus::failure(
        dos::kAccessDenied,
        systemTextFor(RequestStatus::failure(dos::kAccessDenied), extendedError_));
  }
  // Marks a name registered by setLeadsElsewhere; the call still succeeds, and the decision is
  // left to the caller.
  target.elsewhere = listed(leadElsewhere_);
  return RequestStatus::success();
}

RequestStatus FakeFileSystem::attributes(std::string_view name, std::uint8_t& attributes) {
  attributes = 0;
  if (auto injected = enter(Request::attributes)) return *injected;
  const Entry* e = resolve(name);
  // Links are followed, so the attributes are the target's, and a dangling link is reported as not
  // found.
  if (e == nullptr) return fail(dos::kFileNotFound);
  if (e->readOnly) attributes |= kAttributeReadOnly;
  if (e->kind == Kind::directory) attributes |= 0x10;
  return RequestStatus::success();
}

}  // namespace tiksweep::testing

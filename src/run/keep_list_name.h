// The keep list's name in the queue directory, decided once at the start of a run, before its
// lock is taken, and used by every step that reaches the keep list: the lock, the queue phase's
// writing, the sweep's loading and the look's appending all reach one file.
//
// The Windows build opens the keep list under whatever spelling the directory holds it, since
// letter case names no difference to it. Where this build compares names byte for byte, a
// keep list left only as, say, tiksweep.$$$ would otherwise be one file for a Windows run and
// another, new Tiksweep.$$$, for this one, and each run would lock its own.
#pragma once

#include <string>
#include <string_view>

namespace tiksweep {

class FileSystem;
struct FilePlace;

inline constexpr std::string_view kKeepListFileName = "Tiksweep.$$$";

// kKeepListFileName when the current directory has an entry of that very name (of any kind: the
// lock's opening judges it), when it has none that equals it but for ASCII letter case, when
// letter case names no difference there, or when that cannot be told; else the first such
// entry in the directory's order (the one a Windows run given the name would reach there).
// The run's log, when it lies in the current directory (log, as its opening found it), is
// never taken for the keep list. Never fails and changes nothing.
std::string keepListName(FileSystem& fileSystem, const FilePlace* log);

}  // namespace tiksweep

// Single files through handles: open an existing file by name, read a block, close, delete
// (by name, or through the opening made for it).
//
// A handle lives in the caller's signed 16-bit handle cell; -1 never names an open file, and
// the numbers 0 to 4 stand for the standard streams, which fileClose never closes. Names are
// 1 to 64 characters; their trailing spaces are not part of the file name, so the 12
// characters of a name slot name the listed file. Every operation runs inside the service
// bracket: it clears the error code, records one when something fails, and never stops the
// program.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileservices/file_service_state.h"
#include "platform/name_slot.h"

namespace tiksweep {

// Opens an existing file for reading and writing, never through a symbolic link. The cell
// receives the handle (5 or more), or -1 after any failure: bad name 64, not found 53, missing
// directory 76, no handle left 78, access denied (read-only file, directory, a link) 75, sharing
// violation 86, lock violation 85, a critical error the trap's code.
void fileOpen(FileServiceState& state, std::string_view name, std::int16_t& handleCell);

// Reads n bytes, n being the low 16 bits of countCell, from the handle's position into buffer,
// which must hold n bytes. n = 0 asks nothing and leaves 83; fewer bytes than n leaves 62 with
// the bytes read in place and the rest of the buffer untouched; a handle that is not open (or
// -1) leaves 52, one not open for reading 75. Neither cell is changed.
void fileRead(FileServiceState& state, const std::int16_t& handleCell, void* buffer,
              const std::int32_t& countCell);

// Closes the handle; the cell keeps its number. A cell holding 0 to 4 closes nothing and leaves
// 52, as does a handle that is not open (or -1).
void fileClose(FileServiceState& state, const std::int16_t& handleCell);

// The times of the named file (after following a link) into times, and when the name is a
// symbolic link, the link's own besides. times holds zeros after any failure: bad name 64, not
// found 53 (a link that leads nowhere too), missing directory 76, access denied 75, a critical
// error the trap's code.
void fileTimes(FileServiceState& state, std::string_view name, NameTimes& times);
// The status of the named file (after following a link) into status, which holds zeros after
// any failure: bad name 64, not found 53, missing directory 76, access denied 75, a critical
// error the trap's code.
void fileStatus(FileServiceState& state, std::string_view name, FileStatus& status);

// Deletes the named file, never a directory: not found 53, missing directory 76, a directory or
// a file this process may not remove 75.
void fileDelete(FileServiceState& state, std::string_view name);

// Opens the named file for its deletion (FileSystem::openForRemoval); nothing is deleted yet.
// target.elsewhere when the name reaches no file of its own in its directory, which is then
// passed over. A file that another program holds without sharing its deletion leaves 86 (the
// sharing violation); otherwise the codes of fileDelete. target is reset on every failure.
void fileOpenForDelete(FileServiceState& state, std::string_view name, RemovalTarget& target);
// Deletes what fileOpenForDelete opened, with the codes of fileDelete.
void fileDeleteOpened(FileServiceState& state, RemovalTarget& target);

// Moves what fileOpenForDelete opened into directory, never replacing: under its own name, or
// where that is taken, the first free one of name.1, name.2, ... up to name.9999. movedAs
// receives the full name it took (directory, separator, name), empty after any failure. The
// opening is given back whatever the outcome. Files on different devices leave 74, a missing
// directory 76, a file no longer there 53, access denied 75 (a holding directory that takes no
// entry too), a file system that cannot move without replacing or every name taken 127.
void fileMoveOpened(FileServiceState& state, RemovalTarget& target, std::string_view directory,
                    std::string& movedAs);

// fileTimes and fileDelete for the file a listing's slot names.
inline void fileTimes(FileServiceState& state, const NameSlot& slot, NameTimes& times) {
  fileTimes(state, slot.text(), times);
}
inline void fileStatus(FileServiceState& state, const NameSlot& slot, FileStatus& status) {
  fileStatus(state, slot.text(), status);
}
inline void fileDelete(FileServiceState& state, const NameSlot& slot) {
  fileDelete(state, slot.text());
}
inline void fileOpenForDelete(FileServiceState& state, const NameSlot& slot,
                              RemovalTarget& target) {
  fileOpenForDelete(state, slot.text(), target);
}

}  // namespace tiksweep

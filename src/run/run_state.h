// The run's variables, and what a phase of the run works through.
//
// RunState lives from the start of the program to its end; its counters start at 0 and its
// lists empty. RunContext hands a phase the subsystems it works through; a step that needs
// only a few of them is handed those alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "run/keep_list_search.h"
#include "run/known_queue_files.h"
#include "run/name_list.h"
#include "run/name_set.h"
#include "run/run_options.h"

namespace tiksweep {

class Console;
class FileLock;
class OpenFileTable;
class FileServiceState;
class RunReport;

struct RunState {
  // The keep list's name, decided at the run's start (keep_list_name.h); every step that reaches
  // the keep list uses this one.
  std::string keepListName;
  NameList directoryListing;
  NameList keepList;
  // The keep list as the sweep searches it, from its loading on; it takes every slot appended
  // to the keep list after that too.
  KeepListSearch keptNames;
  // Every TIC word of every queue line read (the net under the line rule): a listed TIC file
  // a word names is never deleted, though the keep list does not name it.
  NameSet ticWords;
  // The keep list's slots as a set, for the look at the queue, which adds only the names it
  // does not hold yet; filled when the look first reads a queue file.
  NameSet keptSet;
  bool keptSetFilled = false;
  // The queue files that were read, by identity (a file renamed away and back is the same
  // file), kept for the look at the queue before the first deletion.
  KnownQueueFiles queueFiles;
  std::int16_t queueCount = 0;
  std::int16_t keptCount = 0;
  std::int16_t ticCount = 0;
  std::int16_t deletedCount = 0;
  // Unmatched TIC files spared as too new to be orphans.
  std::int16_t tooNewCount = 0;
  // Unmatched TIC files that someone else removed between the listing and their deletion.
  std::int16_t goneCount = 0;
  // Unmatched TIC files left alone because another program had them open.
  std::int16_t inUseCount = 0;
  // Unmatched TIC files whose deletion failed; each was said on standard error.
  std::int16_t failedCount = 0;
  // The moment the run took its lock, by the file system's clock.
  FileTime runStart;
  // A line of the log could not be written; it was said once, and is not said again.
  bool logWriteFailed = false;
  // A TIC file the sweep asked to delete is still there; it was said on standard error.
  bool deletionFailed = false;
};

struct RunContext {
  Console& console;
  OpenFileTable& files;
  FileServiceState& services;
  FileLock& lock;
  RunState& state;
  RunOptions options;
  RunReport& report;
};

}  // namespace tiksweep

// The request whose system call failed: part of the key by which each platform's error table
// gives a failure its DOS meaning, since some system errors mean different things at different
// requests.
#pragma once

namespace tiksweep {

enum class FailedRequest {
  search,  // opening or reading a directory, or looking up the directory part of a name
  open,
  create,
  read,
  write,
  truncate,
  seek,
  close,
  identity,
  lock,
  times,  // reading or setting a file's times
  remove,
  move,
  makeDirectory,
  attributes,
};

}  // namespace tiksweep

/* The least a cleaning run may ask of the system, as a program: what the benchmark measures
 * the real program against, call for call and millisecond for millisecond.
 *
 *   io-floor [--guards]
 *
 * Started in a queue directory it does the whole run by the same rules and writes the same
 * plain report on standard output, but with no request the rules do not need:
 *
 *   - the directory is listed once per count and once per listing (Q-*.* counted, then
 *     listed; *.TIC counted, then listed), with opendir/readdir;
 *   - every queue file is opened and read in 512-byte blocks to its end (the last read gives
 *     0 bytes), then closed;
 *   - the keep list is created empty, written in 512-byte blocks (the last one short), closed,
 *     then opened again and read back in one read;
 *   - every orphan is unlinked;
 *   - every console call that produces output is one write(2) of its bytes: the banner lines,
 *     the queue count (text, number), per queue file "Processing Queue Record " and its name,
 *     per kept name "Keeping TIC File " and the name, per orphan "DELETING", " TIC File " and
 *     its name, the three totals (seven writes);
 *   - standard output is asked once whether it is a terminal.
 *
 * With --guards it also does what keeps a run safe beside a live mailer and beside another
 * run, at the least cost: the keep list is opened once for the whole run and held under an
 * exclusive flock(2); its times are set to now (futimens) and read back (fstat), which gives
 * the run's start; it is cut (ftruncate) only once the lock is held, and read back with one
 * pread on the same descriptor. After the TIC files are listed, Q-*.* is listed again and
 * every queue file is stat(2)ed: a queue file that is new or changed since the start stops the
 * run before anything is deleted. Each orphan is stat(2)ed before its unlink, and one written
 * at or after the start is left alone.
 *
 * Exit status 0 after a normal end, 1 when a request failed or the run stopped (with a
 * message on stderr), 2 for a bad command line. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kSlot = 12, kBlock = 512, kMaxNames = 5461 };

static const char kKeepList[] = "Tiksweep.$$$";
static const char kTitle[] =
    "                  Tiksweep - A DBridge Queue Tic File Cleaner\r\n";
static const char kCopyright[] =
    "                 Copyright (c) 2026 by the Tiksweep Developers.\r\n";

static int guards;
static struct timespec runStart;

static void fail(const char *what) {
  perror(what);
  exit(1);
}

static void stop(const char *why) {
  fprintf(stderr, "io-floor: %s\n", why);
  exit(1);
}

static void say(const char *bytes, size_t length) {
  if (write(1, bytes, length) != (ssize_t)length) fail("write to stdout");
}

static void sayText(const char *text) { say(text, strlen(text)); }

/* The name, or the slot, followed by the line end: one console call, one write. */
static void sayLine(const char *name, size_t length) {
  char line[4096 + 2];
  if (length > sizeof line - 2) length = sizeof line - 2;
  memcpy(line, name, length);
  memcpy(line + length, "\r\n", 2);
  say(line, length + 2);
}

static void sayInteger(long value, const char *after) {
  char text[64];
  int length = snprintf(text, sizeof text, "%c%ld %s", value < 0 ? '-' : ' ',
                        value < 0 ? -value : value, after);
  say(text, (size_t)length);
}

/* ---- names and the directory ---------------------------------------------------------- */

static int foldAscii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

/* Q-*.*: "Q-" before the last dot, whatever follows it. */
static int isQueueName(const char *name) {
  const char *dot = strrchr(name, '.');
  size_t stem = dot != NULL ? (size_t)(dot - name) : strlen(name);
  return stem >= 2 && foldAscii(name[0]) == 'Q' && name[1] == '-';
}

/* *.TIC: exactly "TIC" after the last dot, in any case. */
static int isTicName(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot != NULL && strlen(dot + 1) == 3 && foldAscii(dot[1]) == 'T' &&
         foldAscii(dot[2]) == 'I' && foldAscii(dot[3]) == 'C';
}

static void toSlot(char *slot, const char *name, size_t length) {
  if (length > kSlot) length = kSlot;
  memcpy(slot, name, length);
  memset(slot + length, ' ', kSlot - length);
}

/* One pass over the directory: counts the regular files whose names match and, when slots is
 * given, writes the first capacity of them into it. */
static int listDirectory(int (*matches)(const char *), char *slots, int capacity) {
  DIR *directory = opendir(".");
  if (directory == NULL) fail("opendir .");
  int count = 0;
  struct dirent *entry;
  errno = 0;
  while ((entry = readdir(directory)) != NULL) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    size_t length = strlen(entry->d_name);
    if (length > kSlot || !matches(entry->d_name)) continue;
    if (slots != NULL && count < capacity) toSlot(slots + (size_t)count * kSlot, entry->d_name, length);
    if (++count > kMaxNames) stop("more names than a list holds");
  }
  if (errno != 0) fail("readdir .");
  closedir(directory);
  return count;
}

/* The name a slot holds, without its padding, as a C string. */
static void slotName(char *name, const char *slot) {
  size_t length = kSlot;
  while (length > 0 && slot[length - 1] == ' ') --length;
  memcpy(name, slot, length);
  name[length] = '\0';
}

/* ---- the keep list as a set ------------------------------------------------------------- */

/* Open addressing over the slots: the floor makes no N x N search. */
enum { kTableSize = 16384 };
static const char *table[kTableSize];

static uint32_t slotHash(const char *slot) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < kSlot; ++i) hash = (hash ^ (unsigned char)slot[i]) * 16777619u;
  return hash;
}

static void insertSlot(const char *slot) {
  uint32_t at = slotHash(slot) & (kTableSize - 1);
  while (table[at] != NULL) {
    if (memcmp(table[at], slot, kSlot) == 0) return;
    at = (at + 1) & (kTableSize - 1);
  }
  table[at] = slot;
}

static int containsSlot(const char *slot) {
  for (uint32_t at = slotHash(slot) & (kTableSize - 1); table[at] != NULL;
       at = (at + 1) & (kTableSize - 1))
    if (memcmp(table[at], slot, kSlot) == 0) return 1;
  return 0;
}

/* ---- the queue phase -------------------------------------------------------------------- */

static char keepList[kMaxNames * kSlot];
static char fileData[1 << 20];
static int keptCount;
static int keepListFd = -1;
static size_t keepListWritten;

static void flushKeepList(int all) {
  size_t filled = (size_t)keptCount * kSlot;
  while (filled - keepListWritten >= kBlock || (all && filled > keepListWritten)) {
    size_t length = filled - keepListWritten < kBlock ? filled - keepListWritten : kBlock;
    if (write(keepListFd, keepList + keepListWritten, length) != (ssize_t)length)
      fail(kKeepList);
    keepListWritten += length;
  }
}

static int namesTic(const char *line, size_t length) {
  for (const char *dot = memchr(line, '.', length); dot != NULL;
       dot = memchr(dot + 1, '.', length - (size_t)(dot + 1 - line)))
    if (line + length - dot >= 4 && dot[1] == 'T' && dot[2] == 'I' && dot[3] == 'C') return 1;
  return 0;
}

/* The kept name is everything after the first space at position 5 or later. */
static void keepLine(const char *line, size_t length) {
  if (!namesTic(line, length)) return;
  const char *name = line;
  if (length > 4) {
    const char *space = memchr(line + 4, ' ', length - 4);
    if (space != NULL) name = space + 1;
  }
  size_t nameLength = length - (size_t)(name - line);
  sayText("Keeping TIC File ");
  sayLine(name, nameLength);
  if (keptCount == kMaxNames) stop("more kept names than a list holds");
  toSlot(keepList + (size_t)keptCount++ * kSlot, name, nameLength);
  flushKeepList(0);
}

/* Lines end at a CR (with the LF after it); a CR right after an LF belongs to the line, a NUL
 * is dropped (but still stands between an LF and a CR), a Ctrl-Z ends the data. This is the
 * rare path, byte by byte, for data that holds a NUL. */
static void splitLinesWithNul(const char *data, size_t size) {
  static char line[sizeof fileData];
  size_t length = 0;
  int afterLineFeed = 0;
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte = (unsigned char)data[i];
    if (byte == '\r' && !afterLineFeed) {
      keepLine(line, length);
      length = 0;
      if (i + 1 < size && data[i + 1] == '\n') ++i;
      continue;
    }
    afterLineFeed = byte == '\n';
    if (byte != 0) line[length++] = (char)byte;
  }
  if (length > 0) keepLine(line, length);
}

/* The same rules where no NUL is dropped: each line is a piece of the data as it stands. */
static void splitLines(const char *data, size_t size) {
  const char *end = data + size, *line = data, *from = data;
  const char *cr;
  while ((cr = memchr(from, '\r', (size_t)(end - from))) != NULL) {
    if (cr > line && cr[-1] == '\n') {
      from = cr + 1;
      continue;
    }
    keepLine(line, (size_t)(cr - line));
    line = from = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
  }
  if (line < end) keepLine(line, (size_t)(end - line));
}

/* The whole file is read in blocks first; the lines are then cut from it in place. */
static void scanQueueFile(const char *name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) fail(name);
  size_t size = 0;
  ssize_t got = 0;
  while (size + kBlock <= sizeof fileData &&
         (got = read(fd, fileData + size, kBlock)) > 0)
    size += (size_t)got;
  if (size + kBlock > sizeof fileData) stop("a queue file larger than the floor reads");
  if (got < 0) fail(name);
  if (close(fd) != 0) fail(name);
  const char *endOfData = memchr(fileData, 0x1A, size);
  if (endOfData != NULL) size = (size_t)(endOfData - fileData);
  if (memchr(fileData, 0, size) != NULL)
    splitLinesWithNul(fileData, size);
  else
    splitLines(fileData, size);
}

static void openKeepList(void) {
  if (!guards) {
    keepListFd = open(kKeepList, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    if (keepListFd < 0) fail(kKeepList);
    return;
  }
  /* Cut only under the lock: a cut before it would empty another run's list. */
  keepListFd = open(kKeepList, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (keepListFd < 0) fail(kKeepList);
  if (flock(keepListFd, LOCK_EX | LOCK_NB) != 0) fail("flock");
  struct stat info;
  if (futimens(keepListFd, NULL) != 0 || fstat(keepListFd, &info) != 0) fail(kKeepList);
  runStart = info.st_mtim;
  if (ftruncate(keepListFd, 0) != 0) fail(kKeepList);
}

static void readKeepListBack(void) {
  static char readBack[sizeof keepList];
  size_t size = (size_t)keptCount * kSlot;
  if (!guards && close(keepListFd) != 0) fail(kKeepList);
  if (size == 0) return;
  ssize_t got;
  if (guards) {
    got = pread(keepListFd, readBack, size, 0);
  } else {
    int fd = open(kKeepList, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) fail(kKeepList);
    got = read(fd, readBack, size);
    if (close(fd) != 0) fail(kKeepList);
  }
  if (got != (ssize_t)size || memcmp(readBack, keepList, size) != 0)
    stop("the keep list read back is not the one written");
  for (int i = 0; i < keptCount; ++i) insertSlot(readBack + (size_t)i * kSlot);
}

/* ---- the guards ------------------------------------------------------------------------- */

static int atOrAfterStart(const struct timespec *time) {
  return time->tv_sec > runStart.tv_sec ||
         (time->tv_sec == runStart.tv_sec && time->tv_nsec >= runStart.tv_nsec);
}

static int isNew(const struct stat *info) {
  return atOrAfterStart(&info->st_mtim) || atOrAfterStart(&info->st_ctim);
}

/* A queue file that came or went changes the count; one that was written to, or came in place
 * of one that went, has a time at or after the start. */
static void checkQueueUnchanged(int queueCount) {
  static char again[kMaxNames * kSlot];
  int count = listDirectory(isQueueName, again, kMaxNames);
  if (count != queueCount) stop("the queue changed during the run");
  for (int i = 0; i < count; ++i) {
    char name[kSlot + 1];
    slotName(name, again + (size_t)i * kSlot);
    struct stat info;
    if (stat(name, &info) != 0) fail(name);
    if (isNew(&info)) stop("the queue changed during the run");
  }
}

/* ---- the run ---------------------------------------------------------------------------- */

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--guards") == 0) {
    guards = 1;
  } else if (argc != 1) {
    fprintf(stderr, "usage: io-floor [--guards]\n");
    return 2;
  }
  /* The route is chosen once; the floor always writes the plain report. */
  (void)isatty(1);
  say(kTitle, sizeof kTitle - 1);
  say(kCopyright, sizeof kCopyright - 1);
  say("\r\n", 2);

  openKeepList();
  static char queueSlots[kMaxNames * kSlot];
  int queueCount = listDirectory(isQueueName, NULL, 0);
  if (queueCount == 0) {
    sayLine("The Queue is Empty", 18);
    return close(keepListFd) != 0;
  }
  sayText("Number of Queue Records = ");
  sayInteger(queueCount, "\r\n");
  listDirectory(isQueueName, queueSlots, queueCount);
  for (int i = 0; i < queueCount; ++i) {
    const char *slot = queueSlots + (size_t)i * kSlot;
    char name[kSlot + 1];
    sayText("Processing Queue Record ");
    sayLine(slot, kSlot);
    slotName(name, slot);
    scanQueueFile(name);
  }
  flushKeepList(1);
  readKeepListBack();

  static char ticSlots[kMaxNames * kSlot];
  int ticCount = listDirectory(isTicName, NULL, 0);
  if (ticCount == 0) {
    sayLine("There are no TIC files to process.", 34);
    return guards && close(keepListFd) != 0;
  }
  listDirectory(isTicName, ticSlots, ticCount);
  if (guards) checkQueueUnchanged(queueCount);

  int deleted = 0;
  for (int i = 0; i < ticCount; ++i) {
    const char *slot = ticSlots + (size_t)i * kSlot;
    if (containsSlot(slot)) continue;
    char name[kSlot + 1];
    slotName(name, slot);
    if (guards) {
      struct stat info;
      if (stat(name, &info) != 0 || isNew(&info)) continue;
    }
    sayText("DELETING");
    sayText(" TIC File ");
    sayLine(slot, kSlot);
    if (unlink(name) == 0) ++deleted;
  }

  sayText("  Total Tics          = ");
  sayInteger(ticCount, "");
  sayLine("          ", 10);
  sayText("  Number Deleted      = ");
  sayInteger(deleted, "\r\n");
  sayText("  Number of Tics Kept = ");
  sayInteger(keptCount, "\r\n");
  return guards && close(keepListFd) != 0;
}

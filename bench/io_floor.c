/* The least a safe cleaning run asks of the system, for the benchmark to hold the program to.
 *
 *   io-floor LINES ORPHANS
 *
 * Started in a copy of a workload, it does the whole run and writes the program's plain report,
 * but takes what the queue names from the workload's lists (LINES: "QUEUEFILE NAME" for each
 * name a queue file's lines give, ORPHANS: a TIC file a line) and makes only the requests a
 * safe run needs (bench/README.md lists them). The workload names its queue files Q-... and its
 * TIC files ....TIC and holds nothing else but the keep list, so a listing tells them apart by
 * those bytes. Exit status 0 after a normal end, 1 when a request failed or the run stopped. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kSlot = 12, kBlock = 512, kMaxNames = 5461, kTableSize = 16384 };

static const char kKeepList[] = "Tiksweep.$$$";
static const char kTitle[] =
    "                  Tiksweep - A DBridge Queue Tic File Cleaner\r\n";
static const char kCopyright[] =
    "                 Copyright (c) 2026 by the Tiksweep Developers.\r\n";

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

/* The name, or the slot, with the line end: one console call, one write. */
static void sayLine(const char *name, size_t length) {
  char line[256 + 2];
  if (length > sizeof line - 2) length = sizeof line - 2;
  memcpy(line, name, length);
  memcpy(line + length, "\r\n", 2);
  say(line, length + 2);
}

static void sayCount(int count, const char *after) {
  char text[32];
  say(text, (size_t)snprintf(text, sizeof text, " %d %s", count, after));
}

static void toSlot(char *slot, const char *name, size_t length) {
  if (length > kSlot) length = kSlot;
  memcpy(slot, name, length);
  memset(slot + length, ' ', kSlot - length);
}

/* The name a slot holds, without its padding, as a C string. */
static void slotName(char *name, const char *slot) {
  size_t length = kSlot;
  while (length > 0 && slot[length - 1] == ' ') --length;
  memcpy(name, slot, length);
  name[length] = '\0';
}

/* A queue file's names stand together in LINES: the entry keeps the first and their count. */
typedef struct {
  char slot[kSlot];
  int isOrphan, firstName, nameCount;
} Entry;

static Entry entries[2 * kMaxNames];
static int entryCount;
static int table[kTableSize]; /* 1 + an index into entries; 0 is free */
static struct { const char *text; size_t length; } names[kMaxNames];
static int nameCount;

/* The entry of the name, a new one when create is set, else NULL when there is none. */
static Entry *entryOf(const char *name, size_t length, int create) {
  char slot[kSlot];
  uint32_t at = 2166136261u;
  toSlot(slot, name, length);
  for (int i = 0; i < kSlot; ++i) at = (at ^ (unsigned char)slot[i]) * 16777619u;
  for (at &= kTableSize - 1; table[at] != 0; at = (at + 1) & (kTableSize - 1))
    if (memcmp(entries[table[at] - 1].slot, slot, kSlot) == 0) return &entries[table[at] - 1];
  if (!create) return NULL;
  if (entryCount == 2 * kMaxNames) stop("the lists are too long");
  memcpy(entries[entryCount].slot, slot, kSlot);
  table[at] = ++entryCount;
  return &entries[entryCount - 1];
}

/* Calls take(line, length) for each line of the file at path, which lives on. */
static void readList(const char *path, void (*take)(const char *, size_t)) {
  static char storage[2][1 << 20];
  static int used;
  char *data = storage[used++];
  size_t size = 0;
  ssize_t got;
  int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  while ((got = read(fd, data + size, sizeof storage[0] - size)) > 0) size += (size_t)got;
  if (got < 0 || close(fd) != 0) fail(path);
  if (size == sizeof storage[0]) stop("a list larger than the floor reads");
  for (char *line = data, *end; line < data + size; line = end + 1) {
    if ((end = memchr(line, '\n', size - (size_t)(line - data))) == NULL)
      stop("a list lacks its last line end");
    take(line, (size_t)(end - line));
  }
}

static void takeName(const char *line, size_t length) {
  const char *space = memchr(line, ' ', length);
  if (space == NULL) stop("a line of LINES is not \"QUEUEFILE NAME\"");
  if (nameCount == kMaxNames) stop("more names than a list holds");
  Entry *queueFile = entryOf(line, (size_t)(space - line), 1);
  if (queueFile->nameCount++ == 0) queueFile->firstName = nameCount;
  names[nameCount].text = space + 1;
  names[nameCount++].length = length - (size_t)(space + 1 - line);
}

static void takeOrphan(const char *line, size_t length) { entryOf(line, length, 1)->isOrphan = 1; }

static int isQueueName(const char *name, size_t length) {
  return length >= 2 && name[0] == 'Q' && name[1] == '-';
}

static int isTicName(const char *name, size_t length) {
  return length >= 4 && memcmp(name + length - 4, ".TIC", 4) == 0;
}

/* One pass over the directory: counts the regular files whose names match and, when slots is
 * given, writes them into it. */
static int listDirectory(int (*matches)(const char *, size_t), char *slots) {
  DIR *directory = opendir(".");
  if (directory == NULL) fail("opendir .");
  int count = 0;
  struct dirent *entry;
  errno = 0;
  while ((entry = readdir(directory)) != NULL) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    size_t length = strlen(entry->d_name);
    if (length > kSlot || !matches(entry->d_name, length)) continue;
    if (count == kMaxNames) stop("more names than a list holds");
    if (slots != NULL) toSlot(slots + (size_t)count * kSlot, entry->d_name, length);
    ++count;
  }
  if (errno != 0) fail("readdir .");
  closedir(directory);
  return count;
}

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
  int count = listDirectory(isQueueName, again);
  if (count != queueCount) stop("the queue changed during the run");
  for (int i = 0; i < count; ++i) {
    char name[kSlot + 1];
    struct stat info;
    slotName(name, again + (size_t)i * kSlot);
    if (stat(name, &info) != 0) fail(name);
    if (isNew(&info)) stop("the queue changed during the run");
  }
}

static char keepList[kMaxNames * kSlot];
static int keptCount;
static int keepListFd = -1;
static size_t keepListWritten;

/* Where the directory keeps letter case, a keep list another program wrote in other letters
 * is the keep list all the same: when the name itself is missing, the directory is read once
 * for it in any case. */
static void lookForKeepList(void) {
  struct stat info;
  if (lstat(kKeepList, &info) == 0) return;
  if (errno != ENOENT) fail(kKeepList);
  DIR *directory = opendir(".");
  if (directory == NULL) fail("opendir .");
  struct dirent *entry;
  errno = 0;
  while ((entry = readdir(directory)) != NULL)
    if (strcasecmp(entry->d_name, kKeepList) == 0) stop("the keep list in other letters");
  if (errno != 0) fail("readdir .");
  closedir(directory);
}

/* Cut only under the lock: a cut before it would empty another run's list. */
static void openKeepList(void) {
  struct stat info;
  keepListFd = open(kKeepList, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (keepListFd < 0) fail(kKeepList);
  if (flock(keepListFd, LOCK_EX | LOCK_NB) != 0) fail("flock");
  if (futimens(keepListFd, NULL) != 0 || fstat(keepListFd, &info) != 0) fail(kKeepList);
  runStart = info.st_mtim;
  if (ftruncate(keepListFd, 0) != 0) fail(kKeepList);
}

static void flushKeepList(int all) {
  size_t filled = (size_t)keptCount * kSlot;
  while (filled - keepListWritten >= kBlock || (all && filled > keepListWritten)) {
    size_t length = filled - keepListWritten < kBlock ? filled - keepListWritten : kBlock;
    if (write(keepListFd, keepList + keepListWritten, length) != (ssize_t)length)
      fail(kKeepList);
    keepListWritten += length;
  }
}

static void keep(const char *name, size_t length) {
  sayText("Keeping TIC File ");
  sayLine(name, length);
  toSlot(keepList + (size_t)keptCount++ * kSlot, name, length);
  flushKeepList(0);
}

/* A read counts only when the file is the same just before and just after it. */
static void scanQueueFile(const char *name) {
  static char block[kBlock];
  struct stat before, after;
  int fd = open(name, O_RDONLY);
  if (fd < 0 || fstat(fd, &before) != 0) fail(name);
  ssize_t got;
  while ((got = read(fd, block, kBlock)) > 0) continue;
  if (got < 0 || fstat(fd, &after) != 0) fail(name);
  if (before.st_size != after.st_size || before.st_ctim.tv_sec != after.st_ctim.tv_sec ||
      before.st_ctim.tv_nsec != after.st_ctim.tv_nsec)
    stop("a queue file changed while it was read");
  if (close(fd) != 0) fail(name);
}

int main(int argc, char **argv) {
  static char queueSlots[kMaxNames * kSlot], ticSlots[kMaxNames * kSlot];
  if (argc != 3) stop("usage: io-floor LINES ORPHANS");
  readList(argv[1], takeName);
  readList(argv[2], takeOrphan);
  (void)isatty(1); /* the route is chosen once; the floor always writes the plain report */
  say(kTitle, sizeof kTitle - 1);
  say(kCopyright, sizeof kCopyright - 1);
  say("\r\n", 2);

  lookForKeepList();
  openKeepList();
  /* A workload has queue files and TIC files: the run never ends early. */
  int queueCount = listDirectory(isQueueName, NULL);
  sayText("Number of Queue Records = ");
  sayCount(queueCount, "\r\n");
  listDirectory(isQueueName, queueSlots);
  for (int i = 0; i < queueCount; ++i) {
    const char *slot = queueSlots + (size_t)i * kSlot;
    char name[kSlot + 1];
    sayText("Processing Queue Record ");
    sayLine(slot, kSlot);
    slotName(name, slot);
    scanQueueFile(name);
    const Entry *queueFile = entryOf(slot, kSlot, 0);
    for (int n = 0; queueFile != NULL && n < queueFile->nameCount; ++n)
      keep(names[queueFile->firstName + n].text, names[queueFile->firstName + n].length);
  }
  flushKeepList(1);
  static char readBack[sizeof keepList];
  if (pread(keepListFd, readBack, sizeof readBack, 0) != (ssize_t)keptCount * kSlot)
    fail(kKeepList);

  int ticCount = listDirectory(isTicName, NULL);
  listDirectory(isTicName, ticSlots);
  checkQueueUnchanged(queueCount);
  int deleted = 0;
  for (int i = 0; i < ticCount; ++i) {
    const char *slot = ticSlots + (size_t)i * kSlot;
    const Entry *entry = entryOf(slot, kSlot, 0);
    if (entry == NULL || !entry->isOrphan) continue;
    char name[kSlot + 1];
    struct stat info;
    slotName(name, slot);
    if (stat(name, &info) != 0 || isNew(&info)) continue;
    sayText("DELETING");
    sayText(" TIC File ");
    sayLine(slot, kSlot);
    if (unlink(name) == 0) ++deleted;
  }
  sayText("  Total Tics          = ");
  sayCount(ticCount, "");
  sayLine("          ", 10);
  sayText("  Number Deleted      = ");
  sayCount(deleted, "\r\n");
  sayText("  Number of Tics Kept = ");
  sayCount(keptCount, "\r\n");
  if (close(keepListFd) != 0) fail(kKeepList);
  return 0;
}

/* The least a cleaning run must ask of the file system: read every queue file to its end and
 * delete every orphan, with nothing listed, compared or shown. The benchmark times it as the
 * floor the program is measured against.
 *
 *   io-floor QUEUE-LIST ORPHAN-LIST
 *
 * Each list holds one file name a line, relative to the current directory. Exit status 0 when
 * every file was read and every orphan deleted, 1 otherwise (with a message on stderr). */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int forEachName(const char *listPath, int (*action)(const char *name)) {
  FILE *list = fopen(listPath, "r");
  if (list == NULL) {
    perror(listPath);
    return 1;
  }
  char name[4096];
  int failed = 0;
  while (!failed && fgets(name, sizeof name, list) != NULL) {
    name[strcspn(name, "\n")] = '\0';
    if (name[0] != '\0') failed = action(name);
  }
  fclose(list);
  return failed;
}

static int readToEnd(const char *name) {
  static char buffer[65536];
  int fd = open(name, O_RDONLY);
  if (fd < 0) {
    perror(name);
    return 1;
  }
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  if (got < 0) perror(name);
  return close(fd) != 0 || got < 0;
}

static int removeFile(const char *name) {
  if (unlink(name) == 0) return 0;
  perror(name);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: io-floor QUEUE-LIST ORPHAN-LIST\n");
    return 2;
  }
  return forEachName(argv[1], readToEnd) || forEachName(argv[2], removeFile);
}

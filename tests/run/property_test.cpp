// Whole runs over many random directories: whatever the queue lines and the TIC names, no TIC
// file whose 12-byte slot a queue line produces, or that a line names in any layout, is ever
// deleted, every other listed TIC file is, and the keep-list file holds exactly the slots the
// lines produce, in order.
//
// The expectation comes from a plain reading of the line rule written here, never from the
// program's own functions, and the queue files are built from known lines, so the lines the run
// must see are known without reading the bytes back. Seeds are fixed: a failure names its seed
// and shows the directory, and reproduces.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"
#include "support/program_run.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepListName[] = "Tiksweep.$$$";

// --- The line rule, read plainly -------------------------------------------------------------

// The kept name of a line, or nothing when the line does not hold ".TIC" in upper case.
std::optional<std::string> expectedKeptName(const std::string& line) {
  if (line.find(".TIC") == std::string::npos) return std::nullopt;
  // The first space at position 5 or later (index 4 or later); the first four are never looked at.
  const std::size_t space = line.size() > 4 ? line.find(' ', 4) : std::string::npos;
  if (space == std::string::npos) return line;
  return line.substr(space + 1);
}

// The pieces a line is read as: an LF ends one, and a CR right after the LF goes with it.
std::vector<std::string> piecesOf(const std::string& line) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\n') {
      pieces.back() += line[i];
      continue;
    }
    pieces.emplace_back();
    if (i + 1 < line.size() && line[i + 1] == '\r') ++i;
  }
  return pieces;
}

// What a kept name's slot is made of: the rest of its first field after the field's last \, /
// or :, when it has one.
std::string fileNameOf(const std::string& kept) {
  const std::string firstField = kept.substr(0, kept.find(' '));
  const std::size_t separator = firstField.find_last_of("\\/:");
  return separator == std::string::npos ? kept : firstField.substr(separator + 1);
}

std::string slotOf(std::string name) {
  name.resize(12, ' ');  // cuts a longer name, pads a shorter one with spaces
  return name;
}

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "Q-*.*" and "*.TIC" for the names the generator makes (at most one dot, letters of any case).
bool isQueueName(const std::string& name) {
  return name.size() >= 2 && equalsIgnoringAsciiCase(name.substr(0, 2), "Q-");
}
bool isTicName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && equalsIgnoringAsciiCase(name.substr(dot + 1), "TIC");
}

// The names of TIC files a line holds in any layout: its words (split at control bytes, space,
// DEL and " ' / : < > \ |) and the parts of each word between * + , ; = ? [ ], those of 1 to
// 12 bytes that end in ".TIC" in any case.
std::set<std::string> expectedTicWords(const std::string& line) {
  const std::string wordSplit = " \x7F\"'/:<>\\|";
  const std::string partSplit = "*+,;=?[]";
  auto splitAt = [](const std::string& text, auto splits) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
      if (splits(static_cast<unsigned char>(c)))
        pieces.emplace_back();
      else
        pieces.back() += c;
    }
    return pieces;
  };
  std::set<std::string> words;
  auto take = [&](const std::string& candidate) {
    if (candidate.size() >= 4 && candidate.size() <= 12 &&
        equalsIgnoringAsciiCase(candidate.substr(candidate.size() - 4), ".TIC"))
      words.insert(candidate);
  };
  for (const auto& word : splitAt(line, [&](unsigned char c) {
         return c < 0x20 || wordSplit.find(static_cast<char>(c)) != std::string::npos;
       })) {
    take(word);
    for (const auto& part : splitAt(word, [&](unsigned char c) {
           return partSplit.find(static_cast<char>(c)) != std::string::npos;
         }))
      take(part);
  }
  return words;
}

// --- Random directories ----------------------------------------------------------------------

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // 0 to n - 1; the raw engine output is the same on every standard library.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <typename T>
  const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

 private:
  std::mt19937 engine_;
};

struct QueueFile {
  std::string name;
  std::vector<std::string> lines;  // the lines the run must see, in order
  std::string bytes;
};

struct Directory {
  std::vector<std::pair<std::string, std::string>> files;  // name and contents, directory order
  std::vector<QueueFile> queueFiles;
  std::vector<std::string> ticFiles;
  std::string describe() const;
};

std::string visible(const std::string& bytes) {
  std::ostringstream out;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') out << c;
    else if (c == '\\') out << "\\\\";
    else if (c == '\r') out << "\\r";
    else if (c == '\n') out << "\\n";
    else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  return out.str();
}

std::string Directory::describe() const {
  std::ostringstream out;
  for (const auto& [name, bytes] : files) out << "  " << name << ": \"" << visible(bytes) << "\"\n";
  return out.str();
}

std::string randomCase(Random& random, std::string text) {
  for (char& c : text) {
    if (!random.chance(30)) continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

std::string randomBase(Random& random, std::size_t length) {
  static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-$";
  std::string base;
  for (std::size_t i = 0; i < length; ++i) base += kLetters[random.below(kLetters.size())];
  return base;
}

// A TIC file name of 8.3 form, from 5 to 12 bytes, in mixed case.
std::string randomTicName(Random& random) {
  const std::size_t length = random.chance(25) ? 8 : 1 + random.below(8);
  const std::string extension = random.chance(70) ? "TIC" : random.chance(50) ? "tic" : "Tic";
  return randomCase(random, randomBase(random, length)) + "." + extension;
}

// A byte that may stand anywhere inside a line: no CR, LF, NUL or Ctrl-Z.
char randomLineByte(Random& random) {
  for (;;) {
    const auto c = static_cast<unsigned char>(random.below(256));
    if (c != '\r' && c != '\n' && c != 0 && c != 0x1A) return static_cast<char>(c);
  }
}

// One queue line, from pieces: the common "FILE NAME.TIC" shape, names from the pool in any
// case, with and without tails, spaces around position 5, the marker in lower case, bytes of
// every value, LFs inside the line, paths before a name, and very long lines.
std::string randomLine(Random& random, const std::vector<std::string>& pool) {
  std::string line;
  const std::size_t shape = random.below(10);
  if (shape < 5) {
    // A leading field of 0 to 8 bytes, spaces in it or not, then one or more spaces and a name.
    const std::size_t field = random.below(9);
    for (std::size_t i = 0; i < field; ++i) line += random.chance(20) ? ' ' : static_cast<char>('A' + random.below(26));
    line += std::string(1 + (random.chance(20) ? random.below(3) : 0), ' ');
    std::string name = random.pick(pool);
    if (random.chance(20)) name = randomCase(random, name);
    if (random.chance(10)) line += random.pick(std::vector<std::string>{"C:\\OUT\\", "/var/q/", "D:"});
    line += name;
    if (random.chance(15)) line += " " + randomBase(random, random.below(10));
    if (random.chance(10)) line += ' ';
  } else if (shape == 5) {
    // Names and markers glued together in any order, no separator at all sometimes.
    const std::vector<std::string> pieces = {".TIC", ".tic", " ", "  ", random.pick(pool),
                                             randomBase(random, 3), "\t", ".TIC "};
    for (std::size_t i = 1 + random.below(6); i > 0; --i) line += random.pick(pieces);
  } else if (shape == 6) {
    // Any bytes, the marker somewhere or nowhere, an LF inside now and then.
    for (std::size_t i = random.below(40); i > 0; --i) line += randomLineByte(random);
    if (random.chance(70)) line.insert(random.below(line.size() + 1), ".TIC");
    if (line.size() > 2 && random.chance(30)) line[1 + random.below(line.size() - 2)] = '\n';
  } else if (shape == 7 && random.chance(30)) {
    // Lines a Unix tool wrote: LF line ends, which the reader keeps inside one line.
    for (std::size_t i = 1 + random.below(3); i > 0; --i)
      line += "FILE " + random.pick(pool) + (random.chance(20) ? "\n\r" : "\n");
    line += "FILE " + random.pick(pool);
  } else if (shape == 7) {
    // Short lines: fewer than 5 bytes, the whole line is the kept name.
    const std::vector<std::string> shorts = {".TIC", "A.TIC", " .TIC", "", "X", ".TI", "..TIC"};
    line = random.pick(shorts);
  } else if (shape == 8) {
    // A very long line: more than a block, the name somewhere in it.
    line = "FILE " + random.pick(pool);
    for (std::size_t i = 300 + random.below(900); i > 0; --i) line += randomLineByte(random);
  } else {
    // A line the rule ignores: the marker only in lower or mixed case.
    line = "NOTE " + randomCase(random, "abc.tic") + " " + random.pick(pool).substr(0, 3) + ".Tic";
    if (line.find(".TIC") != std::string::npos) line = "NOTE nothing";
  }
  // An LF right at either end of a line would join it to its neighbour's line end.
  if (!line.empty() && line.front() == '\n') line.front() = 'L';
  if (!line.empty() && line.back() == '\n') line.back() = 'L';
  return line;
}

QueueFile randomQueueFile(Random& random, const std::string& name,
                          const std::vector<std::string>& pool) {
  QueueFile file{name, {}, {}};
  const std::size_t lines = random.chance(10) ? 0 : 1 + random.below(12);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string line = randomLine(random, pool);
    file.lines.push_back(line);
    file.bytes += line;
    const bool last = i + 1 == lines;
    // A last line may go without a line end, unless it is empty (there would be no line).
    if (last && !line.empty() && random.chance(30)) break;
    file.bytes += random.chance(70) ? "\r\n" : "\r";
  }
  // Whatever stands after a Ctrl-Z is never read, however much it names.
  if (random.chance(15)) file.bytes += "\x1A" "FILE " + random.pick(pool) + "\r\n";
  return file;
}

Directory randomDirectory(std::uint32_t seed) {
  Random random(seed);
  Directory directory;

  // Names the queue lines draw on: TIC files that exist, case variants of them, names of files
  // that do not exist, names longer than a slot, names that fill a slot exactly.
  std::vector<std::string> onDisk;
  for (std::size_t i = 1 + random.below(10); i > 0; --i) onDisk.push_back(randomTicName(random));
  std::vector<std::string> pool = onDisk;
  for (const auto& name : onDisk)
    if (random.chance(30)) pool.push_back(randomCase(random, name));
  for (std::size_t i = random.below(4); i > 0; --i) pool.push_back(randomTicName(random));
  pool.push_back(randomBase(random, 8) + ".TIC" + randomBase(random, 1 + random.below(6)));
  // The same 12-byte slot reached through a longer name.
  if (random.chance(50)) pool.push_back(onDisk.front() + "-and-a-tail");
  // Case variants that both exist on disk: one may be kept while the other goes.
  if (random.chance(40)) onDisk.push_back(randomCase(random, onDisk.front()));

  std::vector<std::pair<std::string, std::string>> files;
  std::set<std::string> used = {kKeepListName};
  auto add = [&](const std::string& name, const std::string& bytes) {
    if (!used.insert(name).second) return false;
    files.emplace_back(name, bytes);
    return true;
  };
  // A name must be a queue file or a TIC file, never both, for the lines above to be all a
  // queue file holds.
  for (const auto& tic : onDisk)
    if (!isQueueName(tic)) add(tic, "tic " + tic);
  for (std::size_t i = random.below(8); i > 0; --i) {
    const std::string name = (random.chance(80) ? "Q-" : "q-") + randomBase(random, 1 + random.below(6)) +
                             (random.chance(60) ? "." + randomBase(random, 1 + random.below(3)) : "");
    QueueFile file = randomQueueFile(random, name, pool);
    if (!isTicName(name) && add(file.name, file.bytes)) directory.queueFiles.push_back(std::move(file));
  }
  // Files that are neither queue nor TIC files: their lines protect nothing, and they stay.
  add("XQ-1.OUT", "FILE " + onDisk.front() + "\r\n");
  add(randomBase(random, 4) + ".TICX", "");
  add(randomBase(random, 3) + ".TI", "");
  // A keep list left by an earlier run, longer than this run's: it must be rewritten from empty.
  if (random.chance(40)) files.emplace_back(kKeepListName, std::string(12 * (1 + random.below(30)), 'Z'));

  std::shuffle(files.begin(), files.end(), std::mt19937(seed));
  directory.files = files;
  for (const auto& [name, bytes] : directory.files)
    if (isTicName(name)) directory.ticFiles.push_back(name);
  return directory;
}

// --- What a run must leave -------------------------------------------------------------------

struct Expected {
  std::string keepList;
  std::set<std::string> keptSlots;
  // Slots of the TIC files that some line names in any layout: never deleted either.
  std::set<std::string> wordSlots;
  int keptCount = 0;
  int queueCount = 0;
};

// The queue files are scanned in the directory order given.
Expected expectedFor(const Directory& directory, const std::vector<std::string>& directoryOrder) {
  Expected expected;
  for (const auto& name : directoryOrder) {
    if (!isQueueName(name)) continue;
    ++expected.queueCount;
    for (const auto& file : directory.queueFiles) {
      if (file.name != name) continue;
      for (const auto& line : file.lines) {
        for (const auto& piece : piecesOf(line)) {
          for (const auto& word : expectedTicWords(piece)) expected.wordSlots.insert(slotOf(word));
          const std::optional<std::string> kept = expectedKeptName(piece);
          if (!kept) continue;
          expected.keepList += slotOf(fileNameOf(*kept));
          expected.keptSlots.insert(slotOf(fileNameOf(*kept)));
          ++expected.keptCount;
        }
      }
    }
  }
  return expected;
}

// Checks what is left after a run: the keep list, each TIC file, and every other file.
// exists(name) tells whether the run left a file; contents(name) what a file holds.
template <typename Exists, typename Contents>
void expectSafeSweep(const Directory& directory, const Expected& expected, const std::string& output,
                     Exists exists, Contents contents) {
  EXPECT_EQ(contents(kKeepListName), expected.keepList);
  int deleted = 0;
  const bool swept = expected.queueCount > 0;
  for (const auto& tic : directory.ticFiles) {
    const bool kept = !swept || expected.keptSlots.count(slotOf(tic)) > 0 ||
                      expected.wordSlots.count(slotOf(tic)) > 0;
    EXPECT_EQ(exists(tic), kept) << tic << (kept ? " is named by a queue line" : " is named by none");
    if (!kept) ++deleted;
  }
  for (const auto& [name, bytes] : directory.files)
    if (!isTicName(name) && name != kKeepListName) {
      EXPECT_TRUE(exists(name)) << name;
    }

  if (expected.queueCount == 0) {
    EXPECT_TRUE(output.ends_with("The Queue is Empty\r\n")) << output;
  } else if (directory.ticFiles.empty()) {
    EXPECT_TRUE(output.ends_with("There are no TIC files to process.\r\n")) << output;
  } else {
    const std::string totals =
        streamTotals(static_cast<int>(directory.ticFiles.size()), deleted, expected.keptCount);
    EXPECT_TRUE(output.ends_with(totals)) << output;
  }
}

constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kFakeSeeds = 400;

TEST(RunProperty, NoTicFileNamedByTheQueueIsDeletedAndEveryOtherIs) {
  int sweptRuns = 0;
  int protectedFiles = 0;
  int deletedFiles = 0;
  for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kFakeSeeds; ++seed) {
    const Directory directory = randomDirectory(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", directory:\n" + directory.describe());
    FakeFileSystem fileSystem;
    std::vector<std::string> order;
    for (const auto& [name, bytes] : directory.files) {
      fileSystem.addFile(name, bytes);
      order.push_back(name);
    }
    FakeTerminal terminal;
    terminal.outputTty = false;
    terminal.inputTty = false;
    ASSERT_EQ(runProgram(fileSystem, terminal, testing::noMinimumAge()), 0) << terminal.output;

    const Expected expected = expectedFor(directory, order);
    expectSafeSweep(
        directory, expected, terminal.output,
        [&](const std::string& name) { return fileSystem.exists(name); },
        [&](const std::string& name) { return fileSystem.contents(name); });
    // Every removal the run asked for was of a listed TIC file that no slot names.
    for (const auto& removed : fileSystem.removed()) {
      EXPECT_TRUE(isTicName(removed)) << removed;
      EXPECT_EQ(expected.keptSlots.count(slotOf(removed)), 0u) << removed;
      EXPECT_EQ(expected.wordSlots.count(slotOf(removed)), 0u) << removed;
    }
    if (::testing::Test::HasFailure()) return;  // the first failing seed says enough
    if (expected.queueCount == 0 || directory.ticFiles.empty()) continue;
    ++sweptRuns;
    for (const auto& tic : directory.ticFiles) ++(fileSystem.exists(tic) ? protectedFiles : deletedFiles);
  }
  // The generator must really exercise both sides of the rule.
  EXPECT_GT(sweptRuns, static_cast<int>(kFakeSeeds) / 2);
  EXPECT_GT(protectedFiles, 100);
  EXPECT_GT(deletedFiles, 100);
  ::testing::Test::RecordProperty("sweptRuns", sweptRuns);
}

TEST(RunProperty, TheBuiltProgramAgreesOnRealDirectories) {
  for (const std::uint32_t seed : {3u, 17u, 42u, 101u, 257u, 1009u}) {
    const Directory directory = randomDirectory(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", directory:\n" + directory.describe());
    ScratchDir dir;
    for (const auto& [name, bytes] : directory.files) dir.write(name, bytes);
    // The real directory has an order of its own.
    const std::vector<std::string> order = dir.entries();
    const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    expectSafeSweep(
        directory, expectedFor(directory, order), result.output,
        [&](const std::string& name) { return dir.exists(name); },
        [&](const std::string& name) { return dir.read(name); });
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace tiksweep::testing

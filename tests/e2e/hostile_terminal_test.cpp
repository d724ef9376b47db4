// Queue lines made to attack the terminal: escape, CSI and OSC sequences, C1 bytes and the rest of
// 128-255, C0 controls, very long lines. On the screen the run must show every such byte as its
// code page 437 glyph (or do what the report does with it: a tab moves on, a form feed clears,
// a line feed ends the line) and leave the terminal's title and modes as they were; to a file
// the bytes go out as they are, since a file is no terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/report_screens.h"
#include "support/screen_cells.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::padded;
using testing::rowsAfterTheQueuePhase;
using testing::ScratchDir;
using testing::shellQuote;
using testing::TmuxPane;

const std::string kClearAndRed = "\x1b[2J\x1b[31mRED.TIC";
const std::string kTitleByBel = "\x1b]0;pwned by BEL\x07T1.TIC";
const std::string kTitleByST = "\x1b]2;pwned by ST\x1b\\T2.TIC";
// Alternate screen, mouse reporting, insert mode, keypad mode, no autowrap, origin mode.
const std::string kModes =
    "\x1b[?1049h\x1b[?1000h\x1b[?1006h\x1b[4h\x1b=\x1b[?1h\x1b[?7l\x1b[?6hMODES.TIC";
// C1 controls (0x9B is a one-byte CSI, 0x9D a one-byte OSC) and every other high byte.
std::string highBytes() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; ++c) bytes += static_cast<char>(c);
  return bytes + ".TIC";
}
// The C0 bytes that are shown as glyphs, ESC and DEL among them.
std::string c0Glyphs() {
  std::string bytes;
  for (int c = 1; c < 0x20; ++c)
    if (c != 7 && c != 9 && c != 10 && c != 11 && c != 12 && c != 13 && c != 0x1A &&
        (c < 0x1C || c > 0x1F))
      bytes += static_cast<char>(c);
  return bytes + "\x7f.TIC";
}

// Queue lines, each "FILE " and a kept name, and the screen the run must leave: one queue file,
// its kept names, ORPHAN.TIC deleted.
struct HostileRun {
  const char* name;  // fit for a test name
  const char* title;
  std::vector<std::string> keptNames;
  testing::LiteralScreen screen;
};

// Every sequence once as a name of its own, then all of them together in one last name that
// starts low enough on the screen (after 160 bytes of padding on rows 13 and 14) that the
// totals leave it visible.
HostileRun glyphRun() {
  const std::vector<std::string> attacks = {kClearAndRed, kTitleByBel, kTitleByST, kModes,
                                            highBytes(), c0Glyphs()};
  HostileRun run{"EscapesAndHighBytes", "escape sequences and high bytes", {"KEEP.TIC"}, {}};
  std::string all(160, 'p');
  for (const auto& attack : attacks) {
    run.keptNames.push_back(attack);
    all += attack;
  }
  run.keptNames.push_back(all);
  // Each name is written over the last on row 12 from column 38, so only tails stay there; the
  // last is pushed to row 13, where its padding fills rows 13 and 14 before the attacks come.
  run.screen.text = rowsAfterTheQueuePhase(
      "                    Number of Queue Records =  1",
      "                    Processing Queue Record Q-1",
      {
          "                      Total Tics          =  2           ⌂.TIC",
          "pppppppppppppppppppp  Number Deleted      =  1 ppppppppppppppppppppppppppppppppp",
          "pppppppppppppppppppp  Number of Tics Kept =  8 ppppppppppppppppppppppppppppppppp",
          "←[2J←[31mRED.TIC←]0;pwned by BELT1.TIC←]2;pwned by ST←\\T2.TIC←[?1049h←[?1000h←[?",
          "1006h←[4h←=←[?1h←[?7l←[?6hMODES.TICÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼",
          "¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ",
          "²■\u00A0.TIC☺☻♥♦♣♠◘♫☼►◄↕‼¶§▬↨↑↓←⌂.TIC",
      });
  return run;
}

// Bytes that do something on the screen (bell, tab, home, clear, cursor moves), and a line of
// 3,000 bytes that scrolls the screen many times over. (A line feed never reaches the screen in
// a kept name: it ends the piece of the line the rule reads.)
HostileRun controlRun() {
  std::string veryLong = "VERYLONG.TIC ";
  const std::string pattern = "\x1b[2J\x9b" "31m\x1b]0;t\x07\xe2\x80\xae\xff";
  while (veryLong.size() < 3000) veryLong += pattern;
  HostileRun run{"ControlsAndAVeryLongLine",
                 "controls and a very long line",
                 {"KEEP.TIC", "A\x07" "B\tC\x0b" "D.TIC", "\x0c" "CLEARED.TIC",
                  "\x1c\x1d\x1e\x1fMOVES.TIC", veryLong, "LAST.TIC"},
                 {}};
  // The form feed cleared the banner away; the long line, 17 glyphs over and over (the bell
  // leaves no cell), scrolled everything else off and stands under the totals.
  run.screen.text = {
      "m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[",
      "2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓ",
      "Ç«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←",
      "]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J",
      "¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«",
      "\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0",
      ";tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢3",
      "1m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←",
      "[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;t",
      "ΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m",
      "←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2",
      "J¢31m←]0;tΓÇ«\u00A0←[2J¢3  Total Tics          =  2           ]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ",
      "«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←  Number Deleted      =  1 ;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]",
      "0;tΓÇ«\u00A0←[2J¢31m←]0;t  Number of Tics Kept =  6 1m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢",
      "31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0",
      "←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;",
      "tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31",
      "m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[",
      "2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓ",
      "Ç«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←",
      "]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J",
      "¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«",
      "\u00A0←[2J¢31m←]0;tΓÇ«\u00A0←[2J¢31m←]0;tΓÇ«\u00A0",
  };
  return run;
}

// The queue file's bytes; "FILE " puts the first space at position 5, so each kept name is
// whatever follows it.
std::string queueBytes(const HostileRun& run) {
  std::string bytes;
  for (const auto& name : run.keptNames) bytes += "FILE " + name + "\r\n";
  return bytes;
}

void writeDirectory(const ScratchDir& dir, const HostileRun& run) {
  dir.write("Q-1", queueBytes(run));
  dir.write("KEEP.TIC", "k");
  dir.write("ORPHAN.TIC", "o");
}

// What the stream carries for one text after "Keeping TIC File " (the stream's column 18): the
// fit rule's line end when it does not fit the rest of the line, then the bytes as they are,
// except that a CR or LF becomes CR LF and a NUL is dropped.
std::string streamed(const std::string& text) {
  std::string out = text.size() > 80 - 18 + 1 ? "\r\n" : "";
  for (const char c : text) {
    if (c == '\r' || c == '\n') out += "\r\n";
    else if (c != '\0') out += c;
  }
  return out;
}

std::string expectedStream(const HostileRun& run) {
  std::string out = testing::streamBanner();
  out += "Number of Queue Records =  1 \r\n";
  out += "Processing Queue Record " + padded("Q-1") + "\r\n";
  for (const auto& name : run.keptNames) out += "Keeping TIC File " + streamed(name) + "\r\n";
  out += "DELETING TIC File " + padded("ORPHAN.TIC") + "\r\n";
  return out + testing::streamTotals(2, 1, static_cast<int>(run.keptNames.size()));
}

// The terminal state a queue file must not be able to change.
const char kModeFormat[] =
    "title=#{pane_title} alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag} "
    "sgr=#{mouse_sgr_flag} insert=#{insert_flag} keypad=#{keypad_flag} "
    "keypadCursor=#{keypad_cursor_flag} wrap=#{wrap_flag} origin=#{origin_flag}";
const char kModesAsStarted[] =
    "title=before alternate=0 cursor=1 mouse=0 sgr=0 insert=0 keypad=0 keypadCursor=0 wrap=1 "
    "origin=0";

void PrintTo(const HostileRun& run, std::ostream* out) { *out << run.title; }

class HostileTerminal : public ::testing::TestWithParam<HostileRun> {};

TEST_P(HostileTerminal, ScreenShowsGlyphsAndKeepsTheTerminalsTitleAndModes) {
  SKIP_WITHOUT_TMUX();
  const HostileRun& run = GetParam();
  ScratchDir dir;
  writeDirectory(dir, run);
  TmuxPane pane(80, 25);
  // A title of the pane's own first, so that a change is seen whatever tmux starts with.
  pane.start("printf '\\033]2;before\\033\\\\'; " + shellQuote(TIKSWEEP_BINARY) + " " +
                 testing::kNoMinimumAge,
             dir.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);

  const auto found = testing::differences(pane.capture(), run.screen, 20);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
  EXPECT_EQ(pane.format(kModeFormat), kModesAsStarted);
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  const testing::PaneCursor cursor = pane.cursor();
  EXPECT_EQ(cursor.row, 15);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  const testing::ShownCell next = pane.probe();
  EXPECT_EQ(next.text, "X");
  EXPECT_EQ(next.foreground, -1) << "no colour of a queue line outlives the run";
  EXPECT_EQ(next.background, -1);
  EXPECT_FALSE(next.blink || next.bold || next.reverse);
  EXPECT_TRUE(dir.exists("KEEP.TIC"));
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

TEST_P(HostileTerminal, StreamToAFileCarriesTheBytesAsTheyAre) {
  const HostileRun& run = GetParam();
  ScratchDir dir;
  writeDirectory(dir, run);
  const testing::ProgramResult result = testing::runBinary(dir.path(), {.arguments = {testing::kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, expectedStream(run));
  std::string keepList;
  for (const auto& name : run.keptNames) keepList += padded(name);
  EXPECT_EQ(dir.read("Tiksweep.$$$"), keepList);
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileTerminal, ::testing::Values(glyphRun(), controlRun()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tiksweep

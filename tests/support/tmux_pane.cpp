/*
 * Drives a detached tmux session through shell commands and turns its captured screen into cells.
 * start() writes a wrapper script and launches it; from then on the script and this object talk
 * through files in the scratch directory and one tmux wait-for channel. The status file says that
 * the command has ended, and probe() then signals the channel so that the script prints its
 * character. Reading the screen goes through capture() and parseCapture(), which replays the
 * colour sequences with a pen. start() has to come before anything that asks the session.
 */
#include "support/tmux_pane.h"

#include "support/program_run.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tiksweep::testing {

namespace {

// In a tmux target the equals sign asks for an exact session name instead of a prefix match, and
// the colon ends the session part. The name must stay the one start() gives to new-session.
constexpr char kSession[] = "=tiksweep:";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command and gives its standard output.
std::string runCommand(const std::string& command, int* status = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::string output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // This is a wait status as pclose gives it, not a plain exit code; a caller may test it for zero
  // but must decode it for more.
  const int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

// Applies one colour sequence to the pen, parameter by parameter from the left: "1;37;44" sets
// bold, foreground 7 and background 4, and leaves the rest as it was.
void applyGraphics(ShownCell& pen, const std::string& parameters) {
  std::vector<int> values;
  std::stringstream in(parameters);
  std::string item;
  while (std::getline(in, item, ';')) values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  // A sequence without parameters means a reset, the same as a single 0.
  if (values.empty()) values.push_back(0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) pen = ShownCell{};
    else if (v == 1) pen.bold = true;
    else if (v == 5) pen.blink = true;
    else if (v == 7) pen.reverse = true;
    else if (v == 22) pen.bold = false;
    else if (v == 25) pen.blink = false;
    else if (v == 27) pen.reverse = false;
    else if (v >= 30 && v <= 37) pen.foreground = v - 30;
    else if (v == 39) pen.foreground = -1;
    else if (v >= 40 && v <= 47) pen.background = v - 40;
    else if (v == 49) pen.background = -1;
    else if (v >= 90 && v <= 97) pen.foreground = 8 + v - 90;
    else if (v >= 100 && v <= 107) pen.background = 8 + v - 100;
    else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      // Extended colours take up the values after them, and i has to skip those or they would be
      // read as attributes of their own. 38;5;12 sets foreground 12, 38;5;200 gives -2 (not one of
      // the sixteen), and 38;2 with its three components also gives -2.
      int& target = v == 38 ? pen.foreground : pen.background;
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        target = values[i + 2] < 16 ? values[i + 2] : -2;
        i += 2;
      } else if (values[i + 1] == 2) {
        target = -2;
        i += 4;
      }
    }
  }
}

}  // namespace

// The pen lives outside the line, so colours set on one row carry over to the next until a
// sequence changes them.
ShownCells parseCapture(std::string_view captured, int columns, int rows) {
  ShownCells cells;
  std::vector<ShownCell> line;
  ShownCell pen;
  std::size_t i = 0;
  while (i < captured.size()) {
    const auto byte = static_cast<unsigned char>(captured[i]);
    if (byte == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // A control sequence runs to its first byte from 0x40 to 0x7E. Only those ending in m touch
      // the pen; the others are skipped whole, so their parameters don't turn into cells.
      std::size_t end = i + 2;
      while (end < captured.size() && (static_cast<unsigned char>(captured[end]) < 0x40 ||
                                       static_cast<unsigned char>(captured[end]) > 0x7E))
        ++end;
      if (end < captured.size() && captured[end] == 'm')
        applyGraphics(pen, std::string(captured.substr(i + 2, end - i - 2)));
      i = end + 1;
    } else if (byte == 0x1B) {
      i += 2;  // another escape (a hyperlink's, say) carries no cell
    } else if (byte == '\n') {
      cells.push_back(std::move(line));
      // A moved-from vector has no guaranteed contents, so it is emptied before the next row is
      // collected.
      line.clear();
      ++i;
    } else {
      std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      ShownCell cell = pen;
      cell.text = std::string(captured.substr(i, length));
      line.push_back(std::move(cell));
      i += length;
    }
  }
  if (!line.empty()) cells.push_back(std::move(line));
  // Missing rows and columns become default cells and surplus ones are dropped, so a caller can
  // index any position within rows and columns unchecked.
  cells.resize(static_cast<std::size_t>(rows));
  for (auto& row : cells) row.resize(static_cast<std::size_t>(columns));
  return cells;
}

std::string TmuxPane::unavailableReason() {
  int status = 0;
  runCommand("command -v tmux >/dev/null 2>&1", &status);
  if (status != 0) return "tmux is not installed, so the real-terminal checks cannot run";
  return {};
}

TmuxPane::TmuxPane(int columns, int rows) : columns_(columns), rows_(rows) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tiksweep-tmux-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  scratch_ = pattern;
  socket_ = scratch_ + "/socket";
  // With the status line off, the command gets all the rows that were asked for.
  std::ofstream(scratch_ + "/tmux.conf") << "set -g status off\n"
                                            "set -g remain-on-exit off\n"
                                            "set -g history-limit 0\n";
}

TmuxPane::~TmuxPane() {
  // The server goes first, while its socket still exists: the socket lies in the scratch directory
  // removed below.
  if (started_) tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

std::string TmuxPane::tmux(const std::string& arguments) const {
  // Each call names the socket and configuration of this pane, and TMUX is cleared in case the
  // tests themselves run inside tmux. Error output is discarded, so a failed call shows only as
  // missing output.
  return runCommand("env -u TMUX LC_ALL=C.UTF-8 tmux -u -S " + shellQuote(socket_) + " -f " +
                    shellQuote(scratch_ + "/tmux.conf") + " " + arguments + " 2>/dev/null");
}

void TmuxPane::start(const std::string& command, const std::string& workingDirectory) {
  const std::string s = shellQuote(scratch_);
  // The status is written under another name and then renamed, so exited() can't see the file
  // before its number is complete. The script then blocks on the probe channel, which keeps the
  // screen as the command left it, and the final sleep keeps the session open for the capture
  // after the probe.
  std::ofstream(scratch_ + "/run.sh")
      << "cd " << shellQuote(workingDirectory) << " || exit 99\n"
      << "export LC_ALL=C.UTF-8\n"
      << "stty -a > " << s << "/stty.before 2>&1\n"
      << command << "\n"
      << "status=$?\n"
      << "stty -a > " << s << "/stty.after 2>&1\n"
      << "echo $status > " << s << "/status.new && mv " << s << "/status.new " << s << "/status\n"
      << "tmux -S " << shellQuote(socket_) << " wait-for probe\n"
      << "printf X\n"
      << ": > " << s << "/probed\n"
      << "exec sleep 600\n";
  // This must come before new-session, which starts the command: its start has to be later than
  // the file times of the fixtures.
  letFileClockPass(workingDirectory);
  // The script path is quoted twice, once for the shell that tmux starts and once for the shell
  // that runs tmux.
  tmux("new-session -d -s tiksweep -x " + std::to_string(columns_) + " -y " +
       std::to_string(rows_) + " " + shellQuote("sh " + shellQuote(scratch_ + "/run.sh")));
  started_ = true;
}

bool TmuxPane::exited() const { return std::filesystem::exists(scratch_ + "/status"); }

bool TmuxPane::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int TmuxPane::exitStatus() const {
  if (!exited()) return -1;
  return std::atoi(readFile(scratch_ + "/status").c_str());
}

bool TmuxPane::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Each round looks at a fresh capture, and at least one is made even with a zero timeout. Rows
    // are searched one at a time, so text that wraps onto the next row is not found.
    const ShownCells cells = capture();
    for (int row = 1; row <= rows_; ++row)
      if (rowText(cells, row).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TmuxPane::typeText(const std::string& keys) {
  // With -l the word Enter is typed as five letters; pressKey() leaves the option out so that tmux
  // takes it as the key.
  tmux(std::string("send-keys -t ") + kSession + " -l " + shellQuote(keys));
}

void TmuxPane::pressKey(const std::string& name) {
  tmux(std::string("send-keys -t ") + kSession + " " + shellQuote(name));
}

ShownCells TmuxPane::capture() const {
  return parseCapture(tmux(std::string("capture-pane -p -e -N -t ") + kSession), columns_, rows_);
}

PaneCursor TmuxPane::cursor() const {
  std::istringstream in(format("#{cursor_y} #{cursor_x} #{cursor_flag}"));
  PaneCursor cursor;
  int visible = 0;
  in >> cursor.row >> cursor.column >> visible;
  // tmux counts the cursor from 0 and the cells here count from 1, so "0 0 1" becomes row 1,
  // column 1, visible.
  ++cursor.row;
  ++cursor.column;
  cursor.visible = visible == 1;
  return cursor;
}

std::string TmuxPane::format(const std::string& format) const {
  std::string value = tmux(std::string("display-message -p -t ") + kSession + " " + shellQuote(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string TmuxPane::sttyBefore() const { return readFile(scratch_ + "/stty.before"); }

std::string TmuxPane::sttyAfter() const { return readFile(scratch_ + "/stty.after"); }

ShownCell TmuxPane::probe() {
  // The position is read before the script is released, because printing the character moves the
  // cursor on.
  const PaneCursor at = cursor();
  tmux("wait-for -S probe");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The script makes this file after its printf. The wait ends after ten seconds even without it,
  // and the screen is then captured as it stands.
  while (!std::filesystem::exists(scratch_ + "/probed") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const ShownCells cells = capture();
  if (at.row < 1 || at.row > rows_ || at.column < 1 || at.column > columns_) return ShownCell{};
  return cells[static_cast<std::size_t>(at.row - 1)][static_cast<std::size_t>(at.column - 1)];
}

}  // namespace tiksweep::testing

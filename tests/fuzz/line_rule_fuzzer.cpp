// Any bytes in a queue file must give lines and keep-list slots that obey the rules: never a
// crash, a hang or a read past a buffer. The reader is checked against a plain one-pass model of
// the line rules over the whole input, fed in blocks whose sizes the input itself chooses, so
// block boundaries fall everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_reader.h"
#include "run/queue_phase.h"

namespace {

using tiksweep::LineReader;
using tiksweep::LineStatus;

void require(bool condition) {
  if (!condition) std::abort();
}

// The lines of data, read in one pass with the rules stated plainly.
std::vector<std::string> modelLines(std::string_view data) {
  if (const auto stop = data.find('\x1a'); stop != std::string_view::npos)
    data = data.substr(0, stop);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    std::string line;
    bool afterLf = false;  // the previous byte of this line was an LF
    for (;;) {
      if (i == data.size()) break;
      const char c = data[i++];
      if (c == '\r' && !afterLf) {
        if (i < data.size() && data[i] == '\n') ++i;
        break;
      }
      afterLf = (c == '\n');
      if (c != '\0') line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how many bytes each block read gives (1 to 512).
  const std::size_t chunk = 1 + (bytes[0] * 2u) % LineReader::kBlockSize;
  const std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);
  std::size_t offset = 0;
  std::size_t readsAfterEnd = 0;
  LineReader reader(
      [&](unsigned char* buffer, std::size_t want) {
        require(want <= LineReader::kBlockSize);
        const std::size_t got = std::min({want, chunk, data.size() - offset});
        std::memcpy(buffer, data.data() + offset, got);
        offset += got;
        if (got == 0) ++readsAfterEnd;
        return tiksweep::BlockRead{got, false};
      },
      32767);

  const std::vector<std::string> expected = modelLines(data);
  std::size_t index = 0;
  std::string line;
  for (;;) {
    const auto atEnd = reader.atEnd();
    require(atEnd.has_value());
    if (*atEnd) break;
    require(reader.readLine(line) == LineStatus::line);
    require(index < expected.size() && line == expected[index]);
    ++index;
    if (const auto found = tiksweep::keptNameOf(line)) {
      const std::string_view keptName = *found;
      require(line.find(".TIC") != std::string::npos);
      require(keptName.size() <= line.size());
      require(line.compare(line.size() - keptName.size(), keptName.size(), keptName) == 0);
      // The slot is filled from the rest of a path in the kept name's first field, if any.
      const std::string_view slotName = tiksweep::slotNameOf(keptName, tiksweep::LeadBytes());
      const std::string_view firstField = keptName.substr(0, keptName.find(' '));
      if (firstField.find_first_of("\\/:") == std::string_view::npos)
        require(slotName == keptName);
      else
        require(firstField.ends_with(slotName) &&
                slotName.find_first_of("\\/: ") == std::string_view::npos);
      const std::string slot(tiksweep::keepListSlot(keptName).text());
      require(slot.size() == 12);
      const std::size_t kept = std::min<std::size_t>(slotName.size(), 12);
      require(slot.compare(0, kept, slotName, 0, kept) == 0);
      require(slot.find_first_not_of(' ', kept) == std::string::npos);
    }
  }
  require(index == expected.size());
  require(readsAfterEnd <= 1);  // once the data is gone the source is left alone
  return 0;
}

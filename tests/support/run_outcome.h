// What the end-to-end tests read off a finished run of the built program: the directory's own
// order of some names, and the shape of an error stop.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace tiksweep::testing {

// The names in the directory that are among names, in the directory's own order.
inline std::vector<std::string> inDirectoryOrder(const ScratchDir& dir,
                                                 const std::set<std::string>& names) {
  std::vector<std::string> ordered;
  for (const auto& entry : dir.entries())
    if (names.count(entry)) ordered.push_back(entry);
  return ordered;
}

// The last line of the output: the report of an error stop.
inline std::string reportOf(const ProgramResult& result) {
  const auto at = result.output.rfind("\r\n", result.output.size() - 3);
  return at == std::string::npos ? result.output : result.output.substr(at + 2);
}

// An error stop: exit status 1 and the one report line for message, with its address.
inline void expectErrorStop(const ProgramResult& result, const std::string& message) {
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  const std::string report = reportOf(result);
  EXPECT_EQ(report.rfind(message + " in module TIKSWEEP at address ", 0), 0u) << report;
  EXPECT_EQ(report.size(), message.size() + 31 + 9 + 2) << report;
}

}  // namespace tiksweep::testing

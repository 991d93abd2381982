// Runs a shell command for a test: its exit status and its output (stdout
// and stderr together).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qantel::lan::testing {

struct RunResult {
  int status = -1;
  std::string output;
};

inline RunResult Shell(const std::string& command) {
  RunResult result;
  FILE* pipe = popen(("{ " + command + "; } 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// Single quotes for the shell.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace qantel::lan::testing

// Runs the headless tool as a script would: its exit status and output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CliRun {
  int status;
  std::string out;
};

// `prefix` goes before the program (for example "env -u DISPLAY ").
inline CliRun Cli(const std::string& args, const std::string& prefix = "",
                  const std::string& program = RUVIK_CLI) {
  // Standard error joins the output unless the arguments send it elsewhere.
  const bool ownStderr = args.find("2>") != std::string::npos;
  const std::string command = prefix + program + " " + args + (ownStderr ? "" : " 2>&1");
  CliRun r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline CliRun RunCli(const std::string& args, const std::string& program = RUVIK_CLI) {
  return Cli(args, "", program);
}

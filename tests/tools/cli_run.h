// Running the headless tool from a test: its exit status and its output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CliRun {
  int status;
  std::string out;
};

// Standard error joins the output unless `args` redirects it.
inline CliRun RunCli(const std::string& args, const std::string& program = RUVIK_CLI) {
  const bool ownStderr = args.find("2>") != std::string::npos;
  const std::string command = program + " " + args + (ownStderr ? "" : " 2>&1");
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

// padsim: boots the simulated PC with padfilter loaded and plays a scenario
// file, printing the timeline of what the system did.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "runner.h"
#include "scenario.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: padsim SCENARIO\n");
    return 2;
  }
  const char *path = argv[1];
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "padsim: cannot open scenario '%s'\n", path);
    return 2;
  }
  std::ostringstream text;
  text << file.rdbuf();

  padsim::ParseError error{};
  auto commands = padsim::Parse(text.str(), &error);
  if (!commands) {
    std::fprintf(stderr, "%s:%d: %s\n", path, error.Line, error.Message.c_str());
    return 2;
  }
  padsim::Runner runner(std::cout);
  int status = runner.Run(*commands);
  std::cout.flush();
  return status;
}

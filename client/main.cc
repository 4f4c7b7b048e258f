// quelvar SOURCE PAGE: turns a C++ source file into an HTML page.
#include <csignal>
#include <iostream>

#include "client/Programme.h"
#include "client/ServicesFils.h"
#include "plateforme/langue.h"

int main(int argc, char** argv) {
  plateforme::ActiverLangue();
  // A page whose reader went away (a pipe) is a write that failed, told
  // and counted as any other, not a silent end by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return ExecuterQuelvar(argc, argv, ServicesFils::Systeme(), std::cerr);
}

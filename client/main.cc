// quelvar SOURCE PAGE: turns a C++ source file into an HTML page.
#include <iostream>

#include "client/Programme.h"
#include "client/ServicesFils.h"
#include "client/Signaux.h"
#include "plateforme/langue.h"

int main(int argc, char** argv) {
  plateforme::ActiverLangue();
  InstallerSignaux();
  return ExecuterQuelvar(argc, argv, ServicesFils::Systeme(), std::cerr);
}

#include "game/flow.h"
#include "host/machine.h"

int main(int argc, char** argv) {
  hostStart(argc, argv);
  parrotoneMain();
}

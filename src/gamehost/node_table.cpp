/*
 * Answers each question by scanning nodes 1 to nodes(), which leaves 0 free to mean none.
 */
#include "gamehost/node_table.h"

int NodeTable::freeNode() const {
  for (int node = 1; node <= nodes(); ++node)
    if (at(node).process == 0) return node;
  return 0;
}

int NodeTable::busyNodes() const {
  int busy = 0;
  for (int node = 1; node <= nodes(); ++node) busy += at(node).process != 0;
  return busy;
}

int NodeTable::callsFrom(const std::string& address) const {
  int count = 0;
  // The process is tested too, so an address left in a freed node does not count.
  for (int node = 1; node <= nodes(); ++node) count += at(node).process != 0 && at(node).address == address;
  return count;
}

// A process of 0 would match the first free node.
int NodeTable::nodeOf(pid_t process) const {
  for (int node = 1; node <= nodes(); ++node)
    if (at(node).process == process) return node;
  return 0;
}

// Any packet and any queue, as parrotone-league reads them from the inbound
// and from LEAGUE.QUE: reading ends without a fault, and what reads as a
// good packet or queue is written again into bytes that read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "league/packet.h"
#include "league/queue_file.h"
#include "league/signing.h"

namespace {

void same(bool equal) {
  if (!equal) std::abort();
}

void checkPacket(const std::string& bytes, const std::string& key) {
  PacketParts parts;
  if (!splitPacket(bytes, parts).empty()) return;
  packetSender(parts.body);
  Packet packet;
  if (!readPacketBody(parts.body, packet).empty()) return;
  PacketParts again;
  same(splitPacket(packetBytes(packet, key), again).empty());
  Packet reread;
  same(readPacketBody(again.body, reread).empty());
  same(reread.league == packet.league && reread.kind == packet.kind && reread.from == packet.from &&
       reread.bbs == packet.bbs && reread.sequence == packet.sequence && reread.entries == packet.entries);
}

void checkQueue(const std::string& text) {
  LeagueQueue queue;
  if (!parseQueue(text, queue).empty()) return;
  LeagueQueue reread;
  same(parseQueue(queueText(queue), reread).empty());
  same(reread.sent == queue.sent && reread.entries.size() == queue.entries.size());
  for (size_t i = 0; i < queue.entries.size(); ++i)
    same(reread.entries[i].batch == queue.entries[i].batch && reread.entries[i].entry == queue.entries[i].entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string key = [] {
    signingReady();
    return newKeyPair().secretKeyHex;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  checkPacket(bytes, key);
  checkQueue(bytes);
  return 0;
}

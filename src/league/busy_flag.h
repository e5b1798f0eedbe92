#pragma once
// A node's busy flag NNNNnnnn.bsy in the mailer's outbound: whoever holds
// it may change the node's files. parrotone-league's flag holds its process
// id from the moment it exists (it is written to a temporary first and
// linked to the flag's name), followed by "parrotone-league" and its pid
// namespace, so that a flag it left when killed is told from a mailer's.
// binkd's flags hold its process id alone, and binkd touches them while a
// session lasts.
//
// A flag is stale, and removed, when it is ours and its process is gone,
// or when it is older than the limit (stale-bsy), whoever made it.

#include <cstdint>
#include <string>
#include <vector>

enum class FlagOutcome { Taken, Busy };

// Takes the flag at path, first removing a stale one. Each removal adds a
// line to notes. Returns what is wrong, else empty.
std::string takeBusyFlag(const std::string& path, int64_t staleSeconds, FlagOutcome& outcome,
                         std::vector<std::string>& notes);
void releaseBusyFlag(const std::string& path);

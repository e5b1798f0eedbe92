#pragma once
// The mailer's BinkleyTerm-style outbound: a file is sent to a node when a
// line naming it stands in the node's reference file, NNNNnnnn.flo (or
// .clo for crash mail), net and node in hexadecimal, in the outbound of
// the node's zone (OUTBOUND for the outbound's own zone, OUTBOUND.zzz for
// another); a point's files are in NNNNnnnn.pnt/0000pppp.flo. A "^" before
// the name has the mailer delete the file once sent. The reference file is
// changed only while its busy flag NNNNnnnn.bsy is held, as the mailer
// holds it while it sends.

#include <string>
#include <vector>

#include "league/league_file.h"

std::string referenceFilePath(const LeagueSettings& settings, const FtnAddress& to);
std::string busyFlagPath(const LeagueSettings& settings, const FtnAddress& to);

enum class AttachOutcome { Attached, AlreadyListed, Busy };

// Lists file (an absolute path) for the node, unless a line names it
// already. A stale busy flag is removed first (busy_flag.h), with a line
// in notes. Returns what is wrong, else empty.
std::string attachForNode(const LeagueSettings& settings, const FtnAddress& to, const std::string& file,
                          AttachOutcome& outcome, std::vector<std::string>& notes);

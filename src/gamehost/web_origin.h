#pragma once
// Which pages may open the game's WebSocket: the page the host serves
// itself, and the origins the sysop adds.

#include <string>
#include <vector>

// True when origin (the upgrade's Origin header) is the page's own, seen
// through host (its Host header) over http or https, or one of allowed.
// A missing Origin is no page's and is refused.
bool originAllowed(const std::string& origin, const std::string& host, const std::vector<std::string>& allowed);

// Header text made safe for one log line: printable ASCII, at most 100
// characters.
std::string printableHeader(const std::string& text);

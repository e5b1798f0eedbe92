/*
 * Turns a call whose drop file gives no port 1-4 into a remote one when the command line names a
 * port, by changing doorInfo's port and speed in place.
 */
#include "door/named_line.h"

#include "base/door_info.h"
#include "host/options.h"
#include "host/port_lines.h"
#include "term/text_helpers.h"

int32_t localCallSpeed = 0;

Str255 takeNamedLine() {
  if (doorInfo.comPort >= 1 && doorInfo.comPort <= 4) return {};
  const int port = firstNamedPort(hostOptions);
  if (port == 0) return {};
  // Kept before the overwrite, because the returned message still reports the drop file's own
  // number.
  const int16_t dropFilePort = doorInfo.comPort;
  doorInfo.comPort = static_cast<int16_t>(port);
  if (doorInfo.baudRate == 0) doorInfo.baudRate = localCallSpeed;
  if (doorInfo.baudRate == 0) doorInfo.baudRate = doorInfo.lockedBaud;
  if (doorInfo.baudRate == 0) doorInfo.baudRate = kSpeedShownWithoutModem;
  return "\xFE Port " + signedDecimal(dropFilePort) + " in the drop file: remote call on --com" + signedDecimal(port) +
         "=" + Str255(hostOptions.com[port].text) + " at " + signedDecimal(doorInfo.baudRate) + " bps";
}

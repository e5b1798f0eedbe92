/*
 * Gives the shared caller record its storage, with the header's defaults.
 */
#include "base/door_info.h"

DoorInfo doorInfo;

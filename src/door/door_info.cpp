/*
 * Defines the caller record, which starts out with its default values.
 */
#include "door/door_info.h"

DoorInfo doorInfo;

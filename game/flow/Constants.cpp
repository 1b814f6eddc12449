#include "game/flow/Constants.h"

// Constants are compile-time values; this unit keeps the header checked on its own.

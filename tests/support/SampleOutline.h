#pragma once

#include "Models.h"

// A rounded, slightly lumpy outline drawn on a 200-pt pad and kept as a
// rock: what a user's drawing looks like once accepted.
CustomRockShape sampleOutline();

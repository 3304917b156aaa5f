#pragma once

#include "Models.h"

// A rounded, slightly lumpy outline drawn on a 200-pt pad and kept as a
// rock: what a user's drawing looks like once accepted.
CustomRockShape sampleOutline();

// An outline the hand went round twice, a spiral that closes over itself:
// everything inside the inner turn is circled twice.
CustomRockShape twiceRoundOutline();

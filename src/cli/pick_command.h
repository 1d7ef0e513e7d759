// The pick row's reading of the options, which the batch line shares when it opens pick.
#pragma once

#include "app/brantelstate.h"
#include "cli/options.h"
#include "pick/pick.h"

// The options pick takes, from those the parser gave.
PickOptions PickOptionsOf(const ParsedOptions& options);

// RunPickForCommandLine with the options of the batch line.
int RunPickForCommandLine(const CBrantelState& state, const ParsedOptions& options);

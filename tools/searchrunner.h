#pragma once

#include "grepoptions.h"

// Runs the search: prints the lines the results view would hold, then its
// summary. Returns the exit status: 0 lines were reported, 1 none, 2 a
// usage error, an unusable path mask, or a file or folder that could not be read.
int runSearch(const SearchCommand &options);

#pragma once

#include "grep/searchrequest.h"

class AppSettings;

// The settings the engine reads, taken once when a search starts.
SearchOptions searchOptionsFromSettings(const AppSettings &settings);

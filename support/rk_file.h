// Kept while the INI library still names it: the platform layer.
#pragma once

#include "support/rk_platform.h"

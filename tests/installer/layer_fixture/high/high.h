// A higher module that uses the lower one, as it may.
#pragma once

#include "installer/low/low.h"

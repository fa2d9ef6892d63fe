// A lower module that reaches up into the higher one: the layer check must
// refuse it.
#pragma once

#include "installer/high/high.h"

// A board file that reaches up into play: the layer check must refuse it.
#pragma once
#include "play/spawner.h"

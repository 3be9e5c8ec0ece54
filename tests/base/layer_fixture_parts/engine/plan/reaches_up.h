#pragma once
// A part that includes a part after it in the engine's order: the layer check must refuse it.
#include "engine/transcode/transcode_state.h"

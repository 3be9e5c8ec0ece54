// A lower layer reaching up: the layer check must refuse this tree.
#include "engine/leak.h"
#include "widgets/knob.h"

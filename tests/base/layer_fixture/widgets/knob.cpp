#include "widgets/knob.h"

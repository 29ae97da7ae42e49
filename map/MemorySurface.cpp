#include "map/MemorySurface.h"

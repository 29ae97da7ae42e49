#include "map/MapZoneCounter.h"

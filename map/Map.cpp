#include "map/Map.h"

#include "graphics/Image.h"

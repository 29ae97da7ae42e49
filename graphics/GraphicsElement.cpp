#include "graphics/GraphicsElement.h"

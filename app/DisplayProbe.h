// DisplayProbe: whether the X display the viewer is about to use answers.
//
// Qt ends the program with an abort when its X connection fails. Before the
// application object is made, the viewer connects once itself, through the X
// client library Qt's own X platform loads (found at run time, so nothing is
// added to the build), and says in one line what is wrong instead.
#pragma once

#include <string>

// Empty when the display can be used, or when the platform is not X (Qt's
// offscreen platform, Wayland) and Qt is left to judge; otherwise the reason,
// one line naming the display.
std::string ProbeDisplay();

// WindowFit: the size of the view that lets the window fit the screen.
//
// The window's documented size is fixed: a client area of 1279 x 739 (the
// 1280 x 720 view, one column of it hidden, and a 19-pixel status bar) under
// the menu bar, inside the window manager's frame. Where that fits the
// screen's available area, the view keeps its 1280 x 720. Where it does not
// (1366 x 768, or 1920 x 1080 at 150% scaling, is shorter than the window),
// the view is scaled down, keeping its 16:9 shape, as far as needed for the
// whole window, status bar included, to fit; the window is then that much
// smaller and still of a fixed size.
#pragma once

#include <QSize>

// The view's size for a screen area `available` (logical pixels) and the
// window's parts around the view: `chrome` is the frame's width and the
// frame's, menu bar's and status bar's height together. Never smaller than
// about a tenth of the view.
QSize FitViewSize(QSize available, QSize chrome);

// WindowFit: the view's size on a small screen (see WindowFit.h).
#include "app/WindowFit.h"

#include <algorithm>

#include "map/DrawingSurface.h"

QSize FitViewSize(QSize available, QSize chrome) {
    constexpr int ViewWidth = Orvo::Kelsa::ViewWidth;
    constexpr int ViewHeight = Orvo::Kelsa::ViewHeight;
    // The client area is one column narrower than the view.
    const int documentedWidth = ViewWidth - 1 + chrome.width();
    const int documentedHeight = ViewHeight + chrome.height();
    if (documentedWidth <= available.width() && documentedHeight <= available.height()) {
        return {ViewWidth, ViewHeight};
    }
    // In whole pixels: the side that limits gives the other by 16:9.
    constexpr int Smallest = ViewHeight / 10;
    int height = std::max(available.height() - chrome.height(), Smallest);
    int width = height * ViewWidth / ViewHeight;
    const int widest = std::max(available.width() - chrome.width() + 1, Smallest * 16 / 9);
    if (width > widest) {
        width = widest;
        height = width * ViewHeight / ViewWidth;
    }
    return {std::min(width, ViewWidth), std::min(height, ViewHeight)};
}

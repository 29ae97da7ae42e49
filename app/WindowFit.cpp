// WindowFit: the view's size on a small screen (see WindowFit.h).
#include "app/WindowFit.h"

#include <algorithm>
#include <cmath>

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
    const double byWidth = static_cast<double>(available.width() - chrome.width() + 1) / ViewWidth;
    const double byHeight = static_cast<double>(available.height() - chrome.height()) / ViewHeight;
    const double factor = std::clamp(std::min(byWidth, byHeight), 0.1, 1.0);
    return {static_cast<int>(std::floor(ViewWidth * factor)),
            static_cast<int>(std::floor(ViewHeight * factor))};
}

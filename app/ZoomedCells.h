// The drawing of a zoomed-in view: the cells a ViewZoom shows, nearest cell,
// into a 1280 x 720 picture.
//
// Only the visible part is read: each view column and row is mapped to its
// cell once, a view row repeats the row above when both show the same cell
// row (at a scale of s pixels per cell, s - 1 of every s rows are copies),
// and view pixels that show no cell are white. The cost is one read per view
// pixel at most, whatever the map's size.
#pragma once

#include <QImage>

#include "app/ViewZoom.h"
#include "map/MapCell.h"

// Draws zoom's visible cells (row-major, zoom's map size) into frame, a
// 1280 x 720 picture of format RGB32 (any other size or format is made so).
void DrawZoomedCells(const Orvo::Tessel::MapCell* cells, const ViewZoom& zoom, QImage& frame);

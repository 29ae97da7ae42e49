// Orvo::Tessel::ZoneOutlines: the outline of every zone along the edges of
// its pixels, traced from the rows' runs in one pass.
//
// Coordinates are pixel corners: x to the right, y down, the picture's
// top-left corner at (0, 0); cell (x, y) is the square (x, y)-(x+1, y+1).
// Each zone gets closed rings: an outer ring per part and an inner ring per
// hole. Only turns are vertices (no two edges in a row point the same way),
// and nothing is smoothed: the area inside a zone's rings is its cell count.
// (On request also the points where the zone across changes: Junctions.)
//
// Orientation: with the coordinates taken as numbers, an outer ring has a
// positive area (shoelace sum) and a hole a negative one, as RFC 7946 asks
// (counter-clockwise outer rings on x right, y up axes; on the screen, where
// y points down, outer rings run clockwise). Walking a ring, its zone is
// on the right-hand side of every edge as drawn on the screen:
//
//     (0,0) ---> (1,0)     a one-cell zone: right along its top, down its
//       ^          |       right side, left along its bottom, up its left
//       |   cell   v       side
//     (0,1) <--- (1,1)
//
// The sweep. Line y is the horizontal line between rows y-1 and y. At each
// point (x, y) where a row's run begins or ends, the four cells around the
// point (NW NE / SW SE) decide, zone by zone, which of the four edges meeting
// there belong to its outline and where it turns:
//
//      NW | NE        the vertical edge above the point (NW|NE), the one
//     ----+----       below (SW|SE), the horizontal edge on the left (NW
//      SW | SE        over SW) and on the right (NE over SE)
//
// A zone holding only two diagonal cells there (a "saddle") passes the point
// twice, each time turning around one of the two other cells:
//
//      Z | a          a zone Z that reaches its cell SE from its cell NW
//     ---+---         by a path of its own cells encloses a or b: the ring
//      b | Z          around the enclosed one is a hole meeting the outer
//                     ring at this point, each ring simple
//
// which the OGC simple-feature rules allow (a hole may touch its shell at a
// point; no ring may touch itself). The turns are right because the sweep
// traces 4-connected parts: the labeller's zones are, and a label raster's
// zones (which need not be) are cut into their 4-connected parts first. Two
// parts of one zone meeting at a corner are then two polygons touching at a
// point: a valid multipolygon. No ring passes a point twice.
//
// The edges of one row that are still open below it, and the two horizontal
// edges open along the line, are all the sweep keeps besides the vertices:
// the memory is the outlines themselves (16 bytes a vertex) and two rows of
// edges, never a copy of the picture. Time: linear in pixels plus vertices
// (a row's runs are read once), plus the rings' walk.
//
// Afterwards each zone lists its rings: every outer ring followed by its own
// holes, outer rings in the order of their top-left vertices. A ring starts
// at its top-left vertex (smallest y, then smallest x).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace Orvo::Tessel {

class ZoneLabeller;

class ZoneOutlines {
public:
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };

    // A run of one row for Trace: cells [start, end) of zone `zone` (1..N).
    struct RowRun {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t zone;
    };

    // One closed ring: `count` vertices from `first` (the closing point is
    // not repeated). doubledArea is twice the shoelace area: positive for an
    // outer ring, negative for a hole.
    struct Ring {
        std::uint32_t first;
        std::uint32_t count;
        std::int64_t doubledArea;
        std::uint32_t zone;
        bool IsOuter() const { return doubledArea > 0; }
    };

    // The cells [minX, maxX) x [minY, maxY) a zone's cells lie in.
    struct Box {
        std::int32_t minX;
        std::int32_t minY;
        std::int32_t maxX;
        std::int32_t maxY;
    };

    // Traces a labeller's zones (zone numbers as it counted them).
    void Trace(const ZoneLabeller& labeller);

    // Where the zone across an outline changes while the outline runs
    // straight on (three or more zones meeting at a point, or a zone and no
    // zone): Dropped keeps turns only; Kept adds a vertex there, so that
    // two zones sharing a border both have exactly its vertices, as a
    // coverage (zones that tile the picture) needs.
    enum class Junctions { Dropped, Kept };

    // Traces a label raster: width x height labels, rows rowLength labels
    // apart, 0 for no zone, zones 1..zoneCount, each in one or several
    // parts. Throws std::invalid_argument for a label above zoneCount.
    void Trace(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
               std::size_t rowLength, std::uint32_t zoneCount,
               Junctions junctions = Junctions::Dropped);

    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    std::uint32_t GetZoneCount() const { return zoneCount; }
    // Zone 1..N's cells and the box they lie in ({0,0,0,0} for a zone with
    // no cells).
    std::uint64_t GetZoneCells(std::uint32_t zone) const { return zones.at(zone).cells; }
    Box GetZoneBox(std::uint32_t zone) const { return zones.at(zone).box; }
    // Zone 1..N's rings: each outer ring followed by its holes.
    std::span<const Ring> GetZoneRings(std::uint32_t zone) const;
    // The number of outer rings (parts) of zone 1..N.
    std::uint32_t GetZonePartCount(std::uint32_t zone) const { return zones.at(zone).parts; }
    std::size_t GetVertexCount() const { return vertices.size(); }
    std::size_t GetRingCount() const { return rings.size(); }

    // Calls visit(Point) for each vertex of the ring, from its first.
    template <typename Visit>
    void ForEachPoint(const Ring& ring, Visit&& visit) const {
        std::uint32_t at = ring.first;
        for (std::uint32_t i = 0; i < ring.count; ++i) {
            visit(Point{vertices[at].x, vertices[at].y});
            at = vertices[at].next;
        }
    }

    // Bytes the result holds.
    std::size_t GetMemoryBytes() const;

private:
    static constexpr std::uint32_t Unlinked = std::numeric_limits<std::uint32_t>::max();

    struct Vertex {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t next;
        std::uint32_t zone;
    };

    // The vertices in one buffer that grows without copying once large
    // (Memory::LargeBuffer::Reallocate): a map of small zones has millions.
    class VertexStore {
    public:
        VertexStore() = default;
        VertexStore(const VertexStore&) = delete;
        VertexStore& operator=(const VertexStore&) = delete;
        ~VertexStore();
        Vertex& operator[](std::size_t i) { return data[i]; }
        const Vertex& operator[](std::size_t i) const { return data[i]; }
        std::size_t size() const { return count; }
        std::size_t bytes() const { return reserved; }
        void clear() { count = 0; }
        void push_back(const Vertex& vertex) {
            if ((count + 1) * sizeof(Vertex) > reserved) {
                Grow();
            }
            data[count++] = vertex;
        }

    private:
        void Grow();
        Vertex* data = nullptr;
        std::size_t count = 0;
        std::size_t reserved = 0;
    };

    // A vertical edge of a row at column x, between zone `left` (the cell
    // x-1) and zone `right` (the cell x). `down`: the vertex where left's
    // outline, running down this edge, last turned; `up`: the vertex where
    // right's outline, running up this edge, turns next.
    struct Edge {
        std::int32_t x;
        std::uint32_t left;
        std::uint32_t right;
        std::uint32_t down;
        std::uint32_t up;
    };

    struct ZoneInfo {
        std::uint64_t cells = 0;
        Box box{0, 0, 0, 0};
        std::uint32_t firstRing = 0;  // into ringOrder
        std::uint32_t ringCount = 0;
        std::uint32_t parts = 0;
    };

    // Traces parts 1..partCount, each 4-connected: rowRuns(y, emit) calls
    // emit(RowRun) for the runs of row y from left to right, not
    // overlapping, their `zone` the part; cells in no run are in no part.
    // Two runs side by side may be of different parts. Throws
    // std::invalid_argument for a run out of order, outside the row or of a
    // part above partCount; std::length_error beyond 2^32 - 1 vertices.
    template <typename RowRuns>
    void Sweep(std::int32_t width, std::int32_t height, std::uint32_t partCount, RowRuns&& rowRuns);
    void Begin(std::int32_t newWidth, std::int32_t newHeight, std::uint32_t newPartCount);
    // Adds a run of row y to that row's edges and its zone's figures.
    void AddRun(std::int32_t y, const RowRun& run);
    void EndRow();
    // Processes line y between the previous row's edges and this row's.
    void SweepLine(std::int32_t y);
    void Finish();
    void Link(std::uint32_t from, std::uint32_t to);
    std::uint32_t NewVertex(std::int32_t x, std::int32_t y, std::uint32_t zone);
    // Puts several parts' holes after the part holding each.
    void OrderParts(ZoneInfo& zone);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t zoneCount = 0;
    VertexStore vertices;
    std::vector<Ring> rings;  // grouped by zone, each zone's in output order
    std::vector<ZoneInfo> zones;
    // The zone of each part traced (index 0 unused); empty when the parts
    // are the zones.
    std::vector<std::uint32_t> partZone;
    std::uint32_t partCount = 0;
    bool junctions = false;  // Junctions::Kept

    // The sweep's state.
    std::vector<Edge> above;  // the edges of row y-1
    std::vector<Edge> below;  // the edges of row y, being built
    std::int32_t rowEnd = 0;  // where the last run of the row being read ended
    std::uint32_t rowZone = 0;
};

template <typename RowRuns>
void ZoneOutlines::Sweep(std::int32_t newWidth, std::int32_t newHeight, std::uint32_t newPartCount,
                         RowRuns&& rowRuns) {
    Begin(newWidth, newHeight, newPartCount);
    for (std::int32_t y = 0; y < height; ++y) {
        rowRuns(y, [&](const RowRun& run) { AddRun(y, run); });
        EndRow();
        SweepLine(y);
        above.swap(below);
        below.clear();
    }
    below.clear();
    SweepLine(height);
    Finish();
}

}  // namespace Orvo::Tessel

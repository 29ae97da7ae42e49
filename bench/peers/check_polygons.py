#!/usr/bin/python3
"""Checks a zone outline file with GDAL's OGR and GEOS (through shapely).

    bench/peers/check_polygons.py FILE.geojson ZONES WIDTH HEIGHT [--seamless]

Opens the file with OGR (the library QGIS reads vectors with), and checks:
one feature per zone, numbered 1..ZONES; every geometry valid by GEOS
(IsValid, with the reason when not); each feature's area equal to its
"cells" property; with --seamless, the areas summing to WIDTH x HEIGHT and
their union being the whole picture. Prints one line of results and exits 1
on any fault.
"""
import sys

from osgeo import ogr
from shapely import wkb
from shapely.ops import unary_union
from shapely.validation import explain_validity

ogr.UseExceptions()


def main():
    path, zones = sys.argv[1], int(sys.argv[2])
    width, height = int(sys.argv[3]), int(sys.argv[4])
    seamless = "--seamless" in sys.argv[5:]
    data = ogr.Open(path)  # kept: its layer dies with it
    layer = data.GetLayer(0)
    faults = []
    numbers = []
    shapes = []
    total = 0.0
    invalid = 0
    for feature in layer:
        zone = feature.GetField("zone")
        cells = feature.GetField("cells")
        numbers.append(zone)
        geometry = feature.GetGeometryRef()
        if not geometry.IsValid():
            invalid += 1
            if len(faults) < 5:
                shape = wkb.loads(bytes(geometry.ExportToWkb()))
                faults.append(f"zone {zone} invalid: {explain_validity(shape)}")
        area = geometry.GetArea()
        total += area
        if area != cells and len(faults) < 10:
            faults.append(f"zone {zone}: area {area} but {cells} cells")
        if seamless:
            shapes.append(wkb.loads(bytes(geometry.ExportToWkb())))
    if numbers != list(range(1, zones + 1)):
        faults.append(f"{len(numbers)} features, not zones 1..{zones} in order")
    union_area = None
    if seamless:
        if total != width * height:
            faults.append(f"areas sum to {total}, not {width * height}")
        union = unary_union(shapes)
        union_area = union.area
        if union_area != width * height or union.geom_type != "Polygon" or \
                len(union.interiors) != 0:
            faults.append(f"union: {union.geom_type}, area {union_area}")
    print(f"{path}: {len(numbers)} features, {invalid} invalid, area sum {total:.0f}"
          + (f", union area {union_area:.0f}" if union_area is not None else "")
          + ("" if not faults else "; FAULTS: " + "; ".join(faults)))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

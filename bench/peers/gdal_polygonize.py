#!/usr/bin/python3
"""GDAL's Polygonize of a label image, the peer of halvora-count --polygons.

    bench/peers/gdal_polygonize.py LABELS.tif OUT.geojson

Reads the 32-bit label image (0 border, zones 1..N), polygonizes it with
4-connected pixels, the border masked out (the labels themselves as the
mask), one feature per zone with its number in the field DN, written as
GeoJSON.
"""
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()
ogr.UseExceptions()


def main():
    source, target = sys.argv[1], sys.argv[2]
    raster = gdal.Open(source)
    band = raster.GetRasterBand(1)
    driver = ogr.GetDriverByName("GeoJSON")
    data = driver.CreateDataSource(target)
    layer = data.CreateLayer("zones", geom_type=ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("DN", ogr.OFTInteger64))
    gdal.Polygonize(band, band, layer, 0, [], callback=None)
    data = None  # closes and writes the file


if __name__ == "__main__":
    main()

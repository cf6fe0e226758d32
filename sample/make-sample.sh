#!/bin/sh
# Makes the photos of the quick-start sample in sample/photos/ and records
# every command used. The files are committed (about 3 KB in all), so the
# quick start needs none of these tools; run this only to make them again.
# Needs Debian's ImageMagick and exiftool 12.57 (libimage-exiftool-perl).
set -eu

out="$(cd "$(dirname "$0")" && pwd)/photos"
rm -rf "$out"
mkdir -p "$out"

# A 16x12 JPEG of two colours with the camera's name and the date and time
# the photo was taken (EXIF DateTimeOriginal), and nothing else.
photo() { # name, colour from, colour to, camera make, model, date taken
  /usr/bin/convert -size 16x12 "gradient:$2-$3" -quality 60 -strip "$out/$1"
  exiftool -q -overwrite_original -IFD0:Make="$4" -IFD0:Model="$5" -ExifIFD:DateTimeOriginal="$6" "$out/$1"
}

photo IMG_0041.jpg '#3a7bd5' '#f5d76e' 'Brix Camera Works' 'BX-1' '2023:07:14 10:21:05'
# A burst: taken in the same second as IMG_0041.jpg.
photo IMG_0042.jpg '#3a7bd5' '#e67e22' 'Brix Camera Works' 'BX-1' '2023:07:14 10:21:05'
photo IMG_0043.jpg '#1e824c' '#f5d76e' 'Brix Camera Works' 'BX-1' '2023:07:15 08:02:51'
photo DSC_1107.jpg '#8e44ad' '#ecf0f1' 'Other Optics' 'OO 7' '2023:07:13 19:44:30'

# The sidecar of IMG_0041.jpg, as a photo editor keeps it: a title and a rating.
exiftool -q -o "$out/IMG_0041.xmp" -XMP-dc:Title='Harbour at ten' -XMP-xmp:Rating=4

ls -l "$out"

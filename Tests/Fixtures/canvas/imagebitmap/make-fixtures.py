#!/usr/bin/python3
# Writes the pictures of this fixture into its folder; the test needs only the files.
#   quad.png     2 by 2: red, green / blue, white, opaque
#   bomb.png     a few hundred bytes announcing 20000 by 10 pixels
#   oriented.jpg ../../images/wide.jpg (48 by 32: red, green / blue, white) with EXIF orientation 6, so
#                that it shows 32 by 48: blue, red / white, green
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, bit_depth, colour_type, rows):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def exif_with_orientation(orientation):
    # Little-endian TIFF with one directory of one entry.
    tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1)
    tiff += struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0)
    return b"Exif\x00\x00" + tiff


def jpeg_with_exif(jpeg, exif):
    segment = b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
    return jpeg[:2] + segment + jpeg[2:]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as file:
        file.write(data)


write("quad.png", png(2, 2, 8, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 255]),
                                   bytes([0, 0, 255, 255, 255, 255, 255, 255])]))
write("bomb.png", png(20000, 10, 1, 0, [bytes(2500)] * 10))
with open(os.path.join(HERE, "../../images/wide.jpg"), "rb") as file:
    write("oriented.jpg", jpeg_with_exif(file.read(), exif_with_orientation(6)))

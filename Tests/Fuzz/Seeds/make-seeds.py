#!/usr/bin/python3
# Writes the made seeds of the fuzz targets into their folders beside this file: small real pictures,
# fonts, property lists, archives, content host frames and HTTP heads, each kind a reader takes. The
# targets and CI need only the files; making them again needs Debian's python3-pil, fonttools,
# python3-brotli, webp, libjpeg-turbo-progs and gifsicle, and the test fonts in the cache (scripts/setup.sh
# fetches them). Pictures are 8 to 16 pixels a side so that each stays within a few hundred bytes.
# Usage: Tests/Fuzz/Seeds/make-seeds.py
import datetime
import glob
import io
import os
import plistlib
import struct
import subprocess
import sys
import tempfile

from PIL import Image
from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Fixtures", "archives"))
from importlib import import_module  # noqa: E402

Archive = import_module("make-archives").Archive
WORK = tempfile.mkdtemp(prefix="velto-seeds-")
CACHE = os.path.expanduser("~/.cache/velto")

RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def saved(image, format, **options):
    out = io.BytesIO()
    image.save(out, format, **options)
    return out.getvalue()


def temporary(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


# --- pictures


def quadrants(mode, colours, side=8):
    image = Image.new(mode, (side, side))
    half = side // 2
    for (x, y), colour in zip(((0, 0), (half, 0), (0, half), (half, half)), colours):
        image.paste(colour, (x, y, x + half, y + half))
    return image


def rgb(side=8):
    return quadrants("RGB", (RED, GREEN, BLUE, WHITE), side)


def rgba(side=8):
    return quadrants("RGBA", (RED + (255,), GREEN + (128,), BLUE + (0,), WHITE + (255,)), side)


def exif(orientation, big_endian=False):
    """A TIFF block of one IFD holding the orientation, as EXIF data after its "Exif\\0\\0" header."""
    order = ">" if big_endian else "<"
    tiff = (b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8)
    tiff += struct.pack(order + "H", 1) + struct.pack(order + "HHIHH", 0x0112, 3, 1, orientation, 0)
    return tiff + struct.pack(order + "I", 0)


def pngs():
    target = "VLPNGDecoderFuzzer"
    palette = rgb().convert("P", palette=Image.ADAPTIVE, colors=4)
    write(target, "palette-transparent.png", saved(palette, "PNG", transparency=0))
    write(target, "bilevel.png", saved(rgb().convert("1"), "PNG"))
    write(target, "grey-alpha.png", saved(rgba().convert("LA"), "PNG"))
    write(target, "exif-rotated.png", saved(rgb(), "PNG", exif=b"Exif\0\0" + exif(6)))
    from PIL.PngImagePlugin import PngInfo
    text = PngInfo()
    text.add_text("Title", "seed")
    text.add_text("Comment", "compressed " * 4, zip=True)
    text.add_itxt("Author", "\u00e9t\u00e9", lang="fr", tkey="Auteur")
    write(target, "text-chunks.png", saved(rgba(), "PNG", pnginfo=text))
    frames = [rgba(), rgb().convert("RGBA")]
    write(target, "animated.png", saved(frames[0], "PNG", save_all=True, append_images=frames[1:], duration=50,
                                        loop=0, disposal=1, blend=1))


def jpegs():
    target = "VLJPEGDecoderFuzzer"
    write(target, "grey.jpg", saved(rgb().convert("L"), "JPEG", quality=50))
    write(target, "subsampling-444.jpg", saved(rgb(), "JPEG", quality=50, subsampling=0))
    write(target, "progressive-exif.jpg",
          saved(rgb(16), "JPEG", quality=50, progressive=True, exif=b"Exif\0\0" + exif(8)))
    write(target, "exif-big-endian.jpg", saved(rgb(), "JPEG", quality=50, exif=b"Exif\0\0" + exif(3, True)))
    ppm = temporary("colours.ppm", saved(rgb(16), "PPM"))
    for name, options in (("restart.jpg", ["-restart", "1B"]), ("arithmetic.jpg", ["-arithmetic"]),
                          ("optimized.jpg", ["-optimize", "-sample", "2x2"])):
        out = os.path.join(WORK, name)
        run("cjpeg", "-quality", "50", *options, "-outfile", out, ppm)
        write(target, name, read(out))


def gifs():
    target = "VLGIFDecoderFuzzer"
    frames = [quadrants("P", (1, 2, 3, 0), 16) for _ in range(3)]
    for index, frame in enumerate(frames):
        frame.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
        frame.paste(index + 1, (4, 4, 12, 12))
    write(target, "animated-disposal.gif",
          saved(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=[30, 40, 50], loop=0,
                disposal=[1, 2, 3], transparency=0, comment=b"seed", optimize=False))
    write(target, "interlaced.gif", saved(frames[1], "GIF", interlace=True))
    # Frames of different palettes: the second keeps a local colour table.
    first = temporary("first.gif", saved(rgb(16).convert("P", palette=Image.ADAPTIVE, colors=4), "GIF"))
    second = temporary("second.gif", saved(quadrants("RGB", (WHITE, BLACK, RED, RED), 16).convert(
        "P", palette=Image.ADAPTIVE, colors=2), "GIF"))
    out = os.path.join(WORK, "local.gif")
    run("gifsicle", "--no-comments", "-o", out, first, second)
    write(target, "local-colour-table.gif", read(out))


def webps():
    target = "VLWebPDecoderFuzzer"
    png = temporary("alpha.png", saved(rgba(16), "PNG"))
    few = temporary("few.png", saved(rgb(16), "PNG"))
    other = temporary("other.png", saved(quadrants("RGBA", (WHITE + (255,), BLACK + (255,), RED + (64,),
                                                            BLUE + (255,)), 16), "PNG"))
    made = {
        "lossy-alpha.webp": ["cwebp", "-quiet", "-q", "40", "-alpha_q", "50", png],
        "lossless-alpha.webp": ["cwebp", "-quiet", "-lossless", png],
        "lossless-palette.webp": ["cwebp", "-quiet", "-lossless", "-z", "9", few],
        "near-lossless.webp": ["cwebp", "-quiet", "-near_lossless", "40", other],
    }
    for name, command in made.items():
        out = os.path.join(WORK, name)
        run(*command, "-o", out)
        write(target, name, read(out))
    out = os.path.join(WORK, "animated.webp")
    run("img2webp", "-loop", "2", "-lossy", "-q", "30", "-d", "40", png, "-lossless", "-d", "60", other, "-o", out)
    write(target, "animated-mixed.webp", read(out))
    exif_file = temporary("exif.bin", exif(6))
    out = os.path.join(WORK, "exif.webp")
    run("webpmux", "-set", "exif", exif_file, os.path.join(WORK, "lossy-alpha.webp"), "-o", out)
    write(target, "exif.webp", read(out))


def exif_blobs():
    target = "VLExifOrientationReaderFuzzer"
    write(target, "little-endian.exif", exif(5))
    write(target, "big-endian.exif", exif(7, True))
    write(target, "with-header.exif", b"Exif\0\0" + exif(2))


# --- fonts


def subset_font(source, text, flavor=None):
    options = subset.Options()
    options.flavor = flavor
    options.hinting = False
    options.name_IDs = [1, 2, 3, 4, 6]
    options.layout_features = []
    options.drop_tables += ["GDEF", "GPOS", "GSUB", "kern", "FFTM"]
    options.notdef_outline = True
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    out = io.BytesIO()
    font.flavor = flavor
    font.save(out)
    return out.getvalue()


def cff_font():
    """An OpenType font with CFF outlines, weight 600: .notdef and a square "a"."""
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "a"])
    builder.setupCharacterMap({ord("a"): "a"})
    charstrings = {}
    for name in (".notdef", "a"):
        pen = T2CharStringPen(500, None)
        pen.moveTo((50, 0))
        pen.lineTo((450, 0))
        pen.curveTo((450, 200), (450, 500), (250, 700))
        pen.closePath()
        charstrings[name] = pen.getCharString()
    builder.setupCFF("SeedSans-SemiBold", {"FullName": "Seed Sans SemiBold"}, charstrings, {})
    builder.setupHorizontalMetrics({".notdef": (500, 50), "a": (500, 50)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Seed Sans", "styleName": "SemiBold"})
    builder.setupOS2(usWeightClass=600, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue()


def fonts():
    target = "VLFontDataFuzzer"
    dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    inter = glob.glob(os.path.join(CACHE, "test-fonts-fontsource-inter-*", "inter-latin-400-normal.woff"))[0]
    variable = glob.glob(os.path.join(CACHE, "test-fonts-fontsource-variable-inter-*", "*.woff2"))[0]
    write(target, "dejavu-subset.ttf", subset_font(dejavu, "a"))
    write(target, "inter-subset.woff", subset_font(inter, "a", "woff"))
    write(target, "inter-subset.woff2", subset_font(inter, "a", "woff2"))
    write(target, "inter-variable-subset.woff2", subset_font(variable, "a", "woff2"))
    write(target, "inter-variable-subset.ttf", subset_font(variable, "a"))
    write(target, "cff.otf", cff_font())
    collection = TTCollection()
    collection.fonts = [TTFont(io.BytesIO(subset_font(dejavu, "a"))), TTFont(io.BytesIO(cff_font()))]
    out = io.BytesIO()
    collection.save(out)
    write(target, "collection.ttc", out.getvalue())


# --- property lists, storage files, archives and frames


def binary(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)


def property_lists():
    target = "VLPropertyListFuzzer"
    write(target, "integers.plist", binary([0, 1, 255, 256, 65535, 65536, 2 ** 32, 2 ** 63 - 1, -1, -2 ** 63]))
    write(target, "wide-integer.plist", binary([2 ** 64 - 1, 2 ** 63]))
    write(target, "scalars.plist", binary([True, False, 0.5, -1e300, float("inf"), b"\x00\x01",
                                           datetime.datetime(2001, 1, 1, 0, 0, 1)]))
    write(target, "texts.plist", binary(["ascii", "", "\u00e9t\u00e9", "\U0001F600", "nul\u0000inside"]))
    write(target, "nested.plist", binary({"a": {"b": [{"c": []}, {}]}, "d": plistlib.UID(3), "e": "x"}))
    shared = ["shared", "shared"]
    write(target, "shared.plist", binary({"first": shared, "second": shared, "keys": {"k": "shared"}}))
    write(target, "dictionary-top.plist", binary({"\u00e9": 1, "z": 2.0}))


def storage_files():
    target = "VLStorageFileFuzzer"
    write(target, "flat.plist", binary(["name", "Ada", "count", "3", "\u00e9t\u00e9", "\U0001F600"]))
    write(target, "mixed-kinds.plist", binary(["text", 1, "data", b"\x01", "list", ["x"], "dict", {"k": "v"}]))
    write(target, "empty.plist", binary([]))
    write(target, "odd-count.plist", binary(["key"]))


def frame(message):
    archive = Archive()
    data = archive.data(archive.encode(message))
    return struct.pack(">I", len(data)) + data


def frames():
    target = "VLContentHostFrameFuzzer"
    launch = {"op": "launch", "rid": 1, "payload": {"localPath": "/tmp/widget", "volume": 0.5, "muted": False,
                                                      "frame": [0, 0, 320, 240], "handlers": ["tick"]}}
    write(target, "launch.frames", frame(launch))
    write(target, "burst.frames", frame({"op": "script", "text": "1 + 1"}) + frame({"op": "reply", "to": 1}) +
          frame({"op": "reply", "to": "x", "id": 2}) + frame({"op": "focus", "data": b"\x00" * 8}))
    # A frame whose body is no archive, one whose archive is an array, and one cut short.
    array = Archive()
    array_data = array.data(array.encode(["op", "script"]))
    write(target, "not-messages.frames", struct.pack(">I", 3) + b"abc" + struct.pack(">I", len(array_data)) +
          array_data + frame({"op": "quit"})[:-5])
    write(target, "oversized.frames", frame({"op": "ping"}) + struct.pack(">I", 0x00FFFFFF) + b"...")
    write(target, "empty-frame.frames", struct.pack(">I", 0) + frame({"op": "ping"}))


# --- texts


def http_heads():
    target = "VLHTTPHeaderLinesFuzzer"
    heads = {
        "ok.http": "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n"
                   "Set-Cookie: a=b; Path=/\r\n\r\nhello",
        "continue.http": "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\nX-Empty:\r\n\r\n",
        "redirect.http": "HTTP/1.1 302 Found\r\nLocation: /elsewhere?x=1\r\nContent-Length: 0\r\n\r\n",
        "chunked.http": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n\r\n"
                        "3\r\nabc\r\n0\r\nX-Sum: 3\r\n\r\n",
        "gzip.http": b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 23\r\n\r\n"
                     b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00abc",
        "odd-lines.http": "HTTP/1.0 404 Not Found\r\nNo-Colon-Here\r\n  Folded: value\r\n\tcontinued\r\n"
                          ":empty-name\r\nSpaces  :  around  \r\nA:b:c\r\n\r\n",
        "bare-lf.http": "HTTP/1.1 500 Oops\nContent-Length: 2\nX-Odd: a\rb\n\nhi",
        "two-lengths.http": "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
    }
    for name, head in heads.items():
        write(target, name, head)


def data_urls():
    small_png = saved(Image.new("L", (1, 1)), "PNG")
    import base64
    encoded = base64.b64encode(small_png).decode()
    urls = {
        "picture": "data:image/png;base64," + encoded,
        "parameters": "data:text/plain;charset=ISO-8859-1;format=flowed,caf%E9",
        "quoted": 'data:application/json;x="a,b";charset="UTF-8",%7B%7D',
        "spaces": "data: text/html ; base64 , PGI+ aGk8L2I+",
        "no-type": "data:;charset=utf-16le;base64,//5hAA==",
    }
    for target in ("VLDataURLFuzzer", "VLDataURIFuzzer"):
        for name, url in urls.items():
            write(target, name, url)


def css():
    fonts_ = {
        "system": "caption",
        "line-height": "oblique 10deg small-caps 900 ultra-expanded 1.5em/normal \"A\\\"B\", 'C', D E",
        "units": "bold 12.5pt serif, 3Q x, 4vw y, 1in z",
        "relative": "larger bolder x-small cursive",
        "variable": "normal normal normal 1000 0.001px system-ui",
    }
    for name, text in fonts_.items():
        write("VLCSSFontFuzzer", name, text)
    colours = {
        "hsl": "hsl(120deg 50% 25% / 0.5)",
        "hsla-legacy": "hsla(240, 100%, 50%, .25)",
        "rgb-modern": "rgb(10% 20% 30% / 40%)",
        "hex-alpha": "#0f08",
        "named": "rebeccapurple",
        "system": "transparent",
    }
    for name, text in colours.items():
        write("VLCanvasColorFuzzer", name, text)
    paths = {
        "every-command": "M1 2L3 4H5V6C7 8 9 10 11 12S13 14 15 16Q17 18 19 20T21 22A5 5 30 1 0 25 26Z"
                         "m1 2l3 4h5v6c7 8 9 10 11 12s13 14 15 16q17 18 19 20t21 22a5 5 30 1 0 25 26z",
        "compact-arcs": "M0,0a1,1 0 00.5.5a1 1 0 1110 10",
        "exponents": "M-1.5e-3,+2E2l.5.5-1e+1-0",
    }
    for name, text in paths.items():
        write("VLSVGPathDataFuzzer", name, text)


def main():
    pngs()
    jpegs()
    gifs()
    webps()
    exif_blobs()
    fonts()
    property_lists()
    storage_files()
    frames()
    http_heads()
    data_urls()
    css()


if __name__ == "__main__":
    main()

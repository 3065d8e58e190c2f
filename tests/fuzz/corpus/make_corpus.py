#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (small files; see tests/fuzz/FuzzImage.h for the
layout of the image description). Run from anywhere; it writes next to itself."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_IMAGE = 0xC40000
SIGNATURE_ADDR = [0x9AEA04, 0x9B0978, 0xA4FD84, 0xA4F3C8]
RUS1_STRINGS = [0xA2CA88, 0xA2EAB0, 0xACDEA0, 0xACD4CC]
FREE_SPACE_END = [0xAAD667, 0xAAF7AF, 0xB567B3, 0xB55DEF]


def u24(v):
    return struct.pack("<I", v)[:3]


def signature(anchor_profile, profile, index=0, xor=0, delta=0):
    # kind 1 (signature), anchor 1..4 = that profile's SignatureAddr
    return bytes([1, 1 + anchor_profile]) + struct.pack("<h", delta) + bytes([profile, index, xor])


def raw(anchor, delta, data):
    return bytes([0, anchor]) + struct.pack("<h", delta) + bytes([len(data)]) + data


def image(size, *edits):
    return u24(size) + b"".join(edits)


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Identification: position on entry, then the image.
for p in range(4):
    end = SIGNATURE_ADDR[p] + 16
    write("identify", f"exact_{p}", u24(0) + image(end, signature(p, p)))
    write("identify", f"short_by_one_{p}", u24(7) + image(end - 1, signature(p, p)))
    write("identify", f"last_byte_differs_{p}", u24(1) + image(end, signature(p, p, 15, 1)))
write("identify", "two_signatures", u24(3) + image(MAX_IMAGE, signature(0, 0), signature(3, 3)))
write("identify", "empty", b"")

# Patches: profile and method, width-1, height-1, X-1, Y-1, position on entry, then the image.
def head(p, upper, w, h, x=34, y=14):
    return bytes([p | (4 if upper else 0), w - 1, h - 1, x - 1, y - 1]) + u24(5)

for p in range(4):
    for upper in (False, True):
        kind = "upper" if upper else "languages"
        write("patches", f"{kind}_60x60_{p}", head(p, upper, 60, 60) + image(MAX_IMAGE, signature(p, p)))
        write("patches", f"{kind}_56x56_{p}", head(p, upper, 56, 56) + image(MAX_IMAGE))
        write("patches", f"{kind}_128x128_{p}", head(p, upper, 128, 128, 1, 128) + image(MAX_IMAGE))
    write("patches", f"languages_ends_in_block_{p}", head(p, False, 60, 60) + image(RUS1_STRINGS[p] + 100))
    write("patches", f"languages_ends_in_free_{p}", head(p, False, 60, 60) + image(FREE_SPACE_END[p] - 64, raw(0, 0, b"\x7f" * 8)))
    write("patches", f"upper_short_{p}", head(p, True, 60, 60) + image(4096))

# Integer parse and box rules: plain text; lines 1-4 are the boxes, 5-6 the icon range.
texts = {
    "defaults": "60\n60\n34\n14\n1\n81",
    "clamped": "200\n0\n-1\n-5\n0\n0",
    "hex": "$40\n0x80\nx1F\n0X7f\n$51\n$1",
    "signs": "+7\n-0\n+-5\n--1\n90\n81",
    "spaces": " 60\n60 \n 0x10\n\t5\n 10\n81",
    "overflow": "99999999999\n2147483648\n-2147483648\n$FFFFFFFF\n$100000000\n4294967295",
    "garbage": "6.5\nabc\n\n$\n0x\n-",
}
for name, text in texts.items():
    write("icon_params", name, text.encode())

# The picture readers: a few files of each kind they meet, small and hand-made.
def le16(v):
    return struct.pack("<H", v)


def be16(v):
    return struct.pack(">H", v)


def segment(marker, body):
    return bytes([0xFF, marker]) + be16(len(body) + 2) + body


# A 1 x 1 GIF, whole; cut; and an animation of two frames.
gif_head = b"GIF89a" + le16(1) + le16(1) + bytes([0x80, 0, 0]) + bytes(6)
gif_frame = b"\x2c" + le16(0) * 2 + le16(1) * 2 + b"\x00" + b"\x02\x02\x44\x01\x00"
write("sniff", "gif", gif_head + gif_frame + b"\x3b")
write("sniff", "gif_cut", gif_head + gif_frame[:-3])
write("sniff", "gif_animated", gif_head + b"\x21\xf9\x04\x00\x0a\x00\x00\x00" + gif_frame * 2 + b"\x3b")
write("sniff", "heic_cut", b"\x00\x00\x00\x18ftyp")
write("sniff", "heic_compatible", b"\x00\x00\x00\x18ftypmp42\x00\x00\x00\x00mif1heic")
write("sniff", "avif_compact", b"\x00\x00\x00\x10ftypmif3avif\x00\x00\x00\x10mini" + bytes(8))
write("sniff", "webp_lossless", b"RIFF\x20\x00\x00\x00WEBPVP8L\x0a\x00\x00\x00" + bytes(10))
write("sniff", "png", b"\x89PNG\r\n\x1a\n" + bytes(16))
write("sniff", "svg", b"\xef\xbb\xbf  <?xml?><svg/>")
write("sniff", "pgm", b"P5 1 1 255\n\x00")

# TGA: 2 x 2 true colour, run-length coded, colour-mapped, and of no pixels.
def tga(kind, w, h, bits, body, cmap=b"", descriptor=0):
    mapped = 1 if cmap else 0
    spec = le16(0) + le16(len(cmap) // 3) + bytes([24 if cmap else 0])
    return bytes([0, mapped, kind]) + spec + le16(0) * 2 + le16(w) + le16(h) + bytes([bits, descriptor]) + cmap + body

tga_samples = {
    "true_colour": tga(2, 2, 2, 24, bytes(range(12))),
    "top_down_alpha": tga(2, 2, 2, 32, bytes(range(16)), descriptor=0x28),
    "rle": tga(10, 2, 2, 24, b"\x83\x10\x20\x30"),
    "mapped": tga(1, 2, 2, 8, b"\x00\x01\x01\x00", cmap=b"\xff\x00\x00\x00\xff\x00"),
    "grey_rle": tga(11, 2, 2, 8, b"\x01\x10\x20\x81\x30"),
    "no_pixels": tga(2, 0, 0, 24, b""),
}
for name, data in tga_samples.items():
    write("tga", name, data)
    write("sniff", "tga_" + name, data)

# JPEG markers: a baseline frame of three components, and a progressive one with its scans.
def sof(marker, w, h):
    return segment(marker, bytes([8]) + be16(h) + be16(w) + b"\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01")

def sos(components, ss, se, ah, al):
    return segment(0xDA, bytes([len(components)]) + b"".join(bytes([c, 0]) for c in components) +
                   bytes([ss, se, ah << 4 | al])) + b"\x12\x34\xff\x00\x56\xff\xd0\x78"

baseline = b"\xff\xd8" + segment(0xE0, b"JFIF\x00") + sof(0xC0, 64, 48) + segment(0xC4, bytes(17)) + sos([1, 2, 3], 0, 63, 0, 0) + b"\xff\xd9"
progressive = (b"\xff\xd8" + sof(0xC2, 640, 480) + sos([1, 2, 3], 0, 0, 0, 1) + sos([1], 1, 5, 0, 2) +
               sos([1], 6, 63, 0, 2) + sos([1], 1, 63, 2, 1) + sos([1, 2, 3], 0, 0, 1, 0) + b"\xff\xd9")
write("jpeg_markers", "baseline", baseline)
write("jpeg_markers", "progressive", progressive)
write("jpeg_markers", "repeated_scan", progressive[:-2] + sos([1], 1, 5, 0, 2) * 3 + b"\xff\xd9")
write("sniff", "jpeg", baseline)

# EXIF: the first byte's lowest bit puts "Exif\0\0" in front; then the TIFF header and IFDs.
def ifd_entry(big, tag, kind, count, value):
    p = ">" if big else "<"
    return struct.pack(p + "HHIHH", tag, kind, count, value, 0)

for big in (False, True):
    p = ">" if big else "<"
    order = b"MM" if big else b"II"
    head_ = order + struct.pack(p + "HI", 0x2A, 8)
    one = struct.pack(p + "H", 2) + ifd_entry(big, 0x010F, 2, 4, 0) + ifd_entry(big, 0x0112, 3, 1, 6) + struct.pack(p + "I", 0)
    two = (struct.pack(p + "H", 1) + ifd_entry(big, 0x010F, 2, 4, 0) + struct.pack(p + "I", 26) +
           struct.pack(p + "H", 1) + ifd_entry(big, 0x0112, 3, 1, 8) + struct.pack(p + "I", 0))
    name = "big" if big else "little"
    write("exif", f"{name}_turned", b"\x01" + head_ + one)
    write("exif", f"{name}_second_ifd", b"\x01" + head_ + two)
    write("exif", f"{name}_backwards", b"\x01" + head_ + struct.pack(p + "H", 1) + ifd_entry(big, 1, 3, 1, 0) + struct.pack(p + "I", 2))
write("exif", "no_prefix", b"\x00II*\x00")

# ICC profiles: the first byte picks the layout of the pixels converted (see fuzz_icc.cpp),
# the rest is the profile. A matrix one of RGB (gamma curves), a grey one, and an RGB one of a
# 2 x 2 x 2 LUT to Lab (mft2).
def icc(space, pcs, tags):
    table, data = b"", b""
    offset = 128 + 4 + 12 * len(tags)
    for sig, body in tags:
        body += b"\0" * (-len(body) % 4)
        table += sig + struct.pack(">II", offset + len(data), len(body))
        data += body
    size = offset + len(data)
    header = (struct.pack(">I", size) + b"lcms" + bytes([2, 0x10, 0, 0]) + b"mntr" + space + pcs +
              b"\0" * 12 + b"acsp" + b"\0" * 24 + struct.pack(">I", 0) +
              struct.pack(">iii", 0xF6D6, 0x10000, 0xD32D) + b"\0" * 48)
    return header + struct.pack(">I", len(tags)) + table + data

def xyz(x, y, z):
    return b"XYZ \0\0\0\0" + struct.pack(">iii", round(x * 65536), round(y * 65536), round(z * 65536))

def gamma(g):
    return b"curv\0\0\0\0" + struct.pack(">IH", 1, round(g * 256))

white = xyz(0.9642, 1.0, 0.8249)
matrix = icc(b"RGB ", b"XYZ ", [(b"wtpt", white), (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)),
                                (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)),
                                (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)), (b"rTRC", gamma(2.2)),
                                (b"gTRC", gamma(1.8)), (b"bTRC", gamma(2.4))])
grey = icc(b"GRAY", b"XYZ ", [(b"wtpt", white), (b"kTRC", gamma(1.0))])
identity = struct.pack(">9i", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000)
ramp = struct.pack(">HH", 0, 0xFFFF) * 3
clut = b"".join(struct.pack(">HHH", (r + g + b) * 0x5500, 0x8000 + r * 0x2000, 0x8000 - b * 0x2000)
                for r in (0, 1) for g in (0, 1) for b in (0, 1))
mft2 = b"mft2\0\0\0\0" + bytes([3, 3, 2, 0]) + identity + struct.pack(">HH", 2, 2) + ramp + clut + ramp
lut = icc(b"RGB ", b"Lab ", [(b"wtpt", white), (b"A2B0", mft2)])
write("icc", "matrix_rgb", b"\x00" + matrix)
write("icc", "grey", b"\x02" + grey)
write("icc", "lut_rgb", b"\x01" + lut)

# GIF's first frame: the first byte's lowest bit puts "GIF89a" in front. A frame off the
# screen's corner after an extension, and one after a global colour table.
framed = le16(30) + le16(30) + bytes([0, 0, 0]) + b"\x21\xf9\x04\x00\x0a\x00\x00\x00"
framed += b"\x2c" + le16(10) + le16(10) + le16(10) + le16(10) + b"\x00\x02\x02\x44\x01\x00\x3b"
write("gif_frame", "framed", b"\x01" + framed)
write("gif_frame", "colour_table", b"\x01" + gif_head[6:] + gif_frame + b"\x3b")
write("gif_frame", "no_signature", b"\x00" + gif_head + gif_frame + b"\x3b")

# EXIF stored beside the pixels: the first byte picks PNG (0), WebP (1) or none (2).
def png_chunk(kind, body):
    import zlib
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

turned = b"MM" + struct.pack(">HI", 0x2A, 8) + struct.pack(">H", 1) + ifd_entry(True, 0x0112, 3, 1, 6) + struct.pack(">I", 0)
ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
write("stored_orientation", "png_exif_first", b"\x00" + ihdr + png_chunk(b"eXIf", turned) + png_chunk(b"IEND", b""))
write("stored_orientation", "png_exif_last", b"\x00" + ihdr + png_chunk(b"IDAT", bytes(12)) + png_chunk(b"eXIf", b"Exif\x00\x00" + turned))
write("stored_orientation", "webp_exif", b"\x01" + b"VP8X" + struct.pack("<I", 10) + bytes(10) + b"EXIF" + struct.pack("<I", len(turned)) + turned)
write("stored_orientation", "exif_alone", b"\x02" + turned)

# TIFF pages for the row decoder: uncompressed, 4 x 3 pixels, one strip a plane (or tiles of 16).
def tiff(bits, samples, photometric, planar=False, fmt=1, extra=None, colormap=None, tile=0):
    w, h = 4, 3
    planes = samples if planar else 1
    per = 1 if planar else samples
    def row_bytes(width):
        return (width * per * bits + 7) // 8
    chunks = []
    for plane in range(planes):
        if tile:
            chunks.append(bytes((plane * 37 + i * 11) & 0xFF for i in range(row_bytes(tile) * tile)))
        else:
            chunks.append(bytes((plane * 37 + i * 11) & 0xFF for i in range(row_bytes(w) * h)))
    data = b"".join(chunks)
    offsets, at = [], 8
    for c in chunks:
        offsets.append(at)
        at += len(c)
    entries = [(256, 4, [w]), (257, 4, [h]), (258, 3, [bits] * samples), (259, 3, [1]), (262, 3, [photometric])]
    if not tile:
        entries.append((273, 4, offsets))
    entries.append((277, 3, [samples]))
    if not tile:
        entries += [(278, 4, [h]), (279, 4, [len(c) for c in chunks])]
    entries.append((284, 3, [2 if planar else 1]))
    if colormap:
        entries.append((320, 3, colormap))
    if tile:
        entries += [(322, 4, [tile]), (323, 4, [tile]), (324, 4, offsets), (325, 4, [len(c) for c in chunks])]
    if extra is not None:
        entries.append((338, 3, [extra]))
    entries.append((339, 3, [fmt] * samples))
    ifd = at + (at & 1)
    body = b"II" + struct.pack("<HI", 42, ifd) + data + bytes(ifd - at)
    later = ifd + 2 + 12 * len(entries) + 4
    table, tail = struct.pack("<H", len(entries)), b""
    for tag, kind, values in entries:
        size = 2 if kind == 3 else 4
        packed = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values)
        if len(packed) <= 4:
            table += struct.pack("<HHI", tag, kind, len(values)) + packed + bytes(4 - len(packed))
        else:
            table += struct.pack("<HHII", tag, kind, len(values), later + len(tail))
            tail += packed
    return body + table + struct.pack("<I", 0) + tail

write("tiff_rows", "rgb8", tiff(8, 3, 2))
write("tiff_rows", "rgb16_planes", tiff(16, 3, 2, planar=True))
write("tiff_rows", "rgba12_planes", tiff(12, 4, 2, planar=True, extra=2))
write("tiff_rows", "float32", tiff(32, 3, 2, fmt=3))
write("tiff_rows", "half_grey", tiff(16, 1, 1, fmt=3))
write("tiff_rows", "cmyk16", tiff(16, 4, 5))
write("tiff_rows", "palette4", tiff(4, 1, 3, colormap=[(i * 4099) & 0xFFFF for i in range(48)]))
write("tiff_rows", "tiles16", tiff(16, 3, 2, tile=16))
write("tiff_rows", "premultiplied_tiles", tiff(8, 4, 2, planar=True, extra=1, tile=16))

# heif_items/ is not written here: its seeds are HEIC and AVIF samples made by
# tests/cli/heif-samples (a grid, an identity over one, a grid of grids, 900 tiles, a JPEG-coded
# HEIF, the compact layout, a sequence alone, two thumbnails, ...), each
# after a 0 byte (the item to walk: the primary).
# tga/zero_bit_pixels and heif_items/tile_sizes_past_64_bits are what the fuzzer found: a TGA
# whose pixels have no bytes (read past the file) and tile sizes whose sum wrapped around.

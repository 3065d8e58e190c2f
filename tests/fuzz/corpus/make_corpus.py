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

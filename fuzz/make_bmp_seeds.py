#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_bmp: small valid BMP files and broken variants of them."""
import os
import struct
import sys


def bmp(width, height, bits, table=None, clr_used=0, compression=0, size_image=None, pixels=None, masks=b''):
    entries = {1: 2, 4: 16, 8: 256}.get(bits, 0) if table is None else table
    row = ((width * bits + 31) & ~31) // 8
    if pixels is None:
        pixels = bytes((i * 7 + 1) & 0xFF for i in range(row * abs(height)))
    off = 14 + 40 + len(masks) + 4 * entries
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression,
                       len(pixels) if size_image is None else size_image, 2835, 2835, clr_used, 0)
    colours = b''.join(bytes((i & 0xFF, (i * 3) & 0xFF, (i * 5) & 0xFF, 0)) for i in range(entries))
    return struct.pack('<HIHHI', 0x4D42, off + len(pixels), 0, 0, off) + info + masks + colours + pixels


def masks(*values):
    return struct.pack('<%dI' % len(values), *values)


def patch(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    return bytes(data)


def seeds():
    yield 'valid_1bit_33x10.bmp', bmp(33, 10, 1)
    yield 'valid_4bit_3x5.bmp', bmp(3, 5, 4)
    yield 'valid_8bit_5x3.bmp', bmp(5, 3, 8)
    yield 'valid_8bit_16colours.bmp', bmp(7, 2, 8, table=16, clr_used=16)
    yield 'valid_24bit_3x2.bmp', bmp(3, 2, 24)
    yield 'valid_32bit_2x2.bmp', bmp(2, 2, 32)
    yield 'valid_rle8.bmp', bmp(4, 2, 8, compression=1, size_image=8)
    # Run-length streams shorter than the rows: runs, an absolute run, a delta, end of line and of bitmap.
    rle8 = bytes((9, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 5, 4, 0, 0, 9, 3, 0, 1))
    rle4 = bytes((20, 0x56, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 15, 0x78, 0, 1))
    yield 'valid_rle8_short_stream.bmp', bmp(9, 3, 8, compression=1, pixels=rle8)
    yield 'valid_rle4_short_stream.bmp', bmp(20, 2, 4, compression=2, pixels=rle4)
    yield 'valid_rle8_size_image_zero.bmp', bmp(9, 3, 8, compression=1, size_image=0, pixels=rle8)
    yield 'broken_rle8_stream_ends_early.bmp', bmp(9, 3, 8, compression=1, pixels=rle8[:9])
    yield 'broken_rle8_declared_beyond_file.bmp', bmp(9, 3, 8, compression=1, size_image=4000, pixels=rle8)
    yield 'broken_rle8_top_down.bmp', bmp(9, -3, 8, compression=1, pixels=rle8)
    yield 'broken_rle4_on_8_bits.bmp', bmp(20, 2, 8, compression=2, pixels=rle4)
    # Colour masks after the header, rows stored top row first, an optional table on a deep picture.
    rgb565 = masks(0xF800, 0x07E0, 0x001F)
    yield 'valid_16bit_565_masks.bmp', bmp(5, 3, 16, compression=3, masks=rgb565)
    yield 'valid_16bit_555_masks.bmp', bmp(5, 3, 16, compression=3, masks=masks(0x7C00, 0x03E0, 0x001F))
    yield 'valid_32bit_masks.bmp', bmp(3, 2, 32, compression=3, masks=masks(0xFF0000, 0xFF00, 0xFF))
    yield 'valid_32bit_masks_top_down.bmp', bmp(3, -2, 32, compression=3, masks=masks(0xFF0000, 0xFF00, 0xFF))
    yield 'valid_16bit_masks_and_table.bmp', bmp(5, 3, 16, compression=3, masks=rgb565, table=2, clr_used=2)
    # The masks and a full table: more than the 1,024 bytes a table alone may take.
    yield 'valid_16bit_masks_and_full_table.bmp', bmp(5, 3, 16, compression=3, masks=rgb565, table=256,
                                                      clr_used=256)
    yield 'valid_24bit_optional_table.bmp', bmp(3, 2, 24, table=2, clr_used=2)
    yield 'valid_8bit_top_down.bmp', bmp(5, -3, 8)
    yield 'valid_1bit_top_down.bmp', bmp(33, -3, 1)
    yield 'valid_24bit_top_down.bmp', bmp(3, -2, 24)
    yield 'broken_masks_missing.bmp', bmp(5, 3, 16, compression=3)
    yield 'broken_masks_on_24_bits.bmp', bmp(3, 2, 24, compression=3, masks=masks(0xFF0000, 0xFF00, 0xFF))
    yield 'broken_alpha_masks.bmp', bmp(3, 2, 32, compression=6, masks=masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    yield 'broken_2bit.bmp', bmp(5, 3, 2, table=4)
    yield 'broken_64bit.bmp', bmp(2, 2, 64)
    yield 'broken_jpeg.bmp', bmp(3, 2, 24, compression=4)
    yield 'broken_optional_table_too_large.bmp', bmp(3, 2, 24, table=257, clr_used=257)
    yield 'broken_masks_and_table_too_large.bmp', bmp(5, 3, 16, compression=3, masks=rgb565, table=257,
                                                      clr_used=257)
    base = bmp(5, 3, 8)
    yield 'broken_not_bm.bmp', b'XM' + base[2:]
    yield 'broken_os2_header.bmp', patch(base, 14, '<I', 12)
    yield 'broken_v4_header.bmp', patch(base, 14, '<I', 108)
    yield 'broken_size_below_offset.bmp', patch(base, 2, '<I', 100)
    yield 'broken_top_down_rows_short.bmp', patch(base, 22, '<i', -4)
    yield 'broken_width_zero.bmp', patch(base, 18, '<i', 0)
    yield 'broken_huge.bmp', patch(patch(base, 18, '<i', 0x40000000), 22, '<i', 4)
    yield 'broken_rows_short.bmp', patch(base, 22, '<i', 4)
    yield 'broken_clrused.bmp', patch(base, 46, '<I', 0x12341234)
    yield 'broken_truncated.bmp', base[:60]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'bmp')
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()

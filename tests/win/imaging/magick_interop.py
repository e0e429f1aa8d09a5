#!/usr/bin/env python3
"""BMP files exchanged between CDib and ImageMagick.

  make <folder>   writes <folder>/in/im_<bits>_<width>.bmp with ImageMagick (40-byte info header,
                  uncompressed, 1, 4, 8 and 24 bits per pixel) and beside each the pixels as
                  ImageMagick reads them (.rgb: raw RGB, top row first). Beside them, run-length
                  encoded files: rle8_flat_<width>.bmp and rle8_noisy_<width>.bmp written by
                  ImageMagick (streams shorter and longer than the rows), rle4_<width>.bmp written by
                  the small encoder below, and art_rle_sample.bmp, the program's own RLE8 picture.
                  Their .rgb files hold the picture encoded, their .magick.rgb files ImageMagick's
                  decoding; the two agree but where ImageMagick misreads its own file (see below).
                  Then the forms with colour masks (BI_BITFIELDS), 16- and 32-bit, and top-down
                  files, listed in <folder>/in/masked.txt with the bits of each colour channel: files
                  that Pillow and ImageMagick write (32 bits), and where neither writes a form with a
                  40-byte header, files of the small encoder below. Beside each, ImageMagick's decoding
                  (.magick.rgb) and Pillow's (.pil.rgb).
                  Empties <folder>/out.
  check <folder>  has ImageMagick read every file that the Windows test program listed in
                  <folder>/out/written.txt and compares its pixels with the .rgb file written beside it;
                  where a .pil.rgb file stands beside it too, Pillow reads the file as well.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# The real ImageMagick, not a stand-in that may come first on PATH.
CONVERT = '/usr/bin/convert'
BIT_DEPTHS = (1, 4, 8, 24)
WIDTHS = (1, 3, 33, 165)
HEIGHT = 20
# Colours in the pattern: ImageMagick picks the bit depth of a palette file from the colour count.
COLOURS = {1: 2, 4: 16, 8: 200, 24: None}
RLE_WIDTHS = (1, 33, 165, 440)
BI_RLE8, BI_RLE4 = 1, 2
ART_RLE_SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'res', 'art',
                              'rle_sample.bmp')


def pattern_ppm(width, colours):
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(width):
            if colours is None:
                pixels += bytes(((x * 5 + y * 11) & 255, (x * 17 + y * 3) & 255, (x + y * 29 + 7) & 255))
            else:
                i = (x * 7 + y * 13) % colours
                pixels += bytes(((i * 37 + 11) & 255, (i * 91 + 3) & 255, (i * 53 + 200) & 255))
    return b'P6 %d %d 255\n' % (width, HEIGHT) + bytes(pixels)


def ppm(width, rows):
    """A PPM of rows of (r, g, b) triples."""
    return b'P6 %d %d 255\n' % (width, len(rows)) + b''.join(bytes(c) for row in rows for c in row)


def flat_ppm(width):
    """Wide bands of four colours: every row is a few long runs."""
    colours = ((0x33, 0x66, 0xAA), (0xCC, 0x88, 0x00), (0xFF, 0xFF, 0xFF), (0x10, 0x20, 0x30))
    return ppm(width, [[colours[(x // 40 + y // 5) % 4] for x in range(width)] for y in range(HEIGHT)])


def rle4_indices(width):
    """Rows of colour indices, top row first: a flat third, a third of two alternating colours, and a
    noisy third broken by short flat runs, which needs absolute runs of odd and even lengths, padded
    and not."""
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(width):
            if x < width // 3 or width == 1:
                row.append((y // 4) % 16)
            elif x < 2 * width // 3:
                row.append(3 if x % 2 else 9)
            elif (x + y) % 10 < 4:
                row.append(5)
            else:
                row.append((x * 7 + y * 13) % 16)
        rows.append(row)
    return rows


def rle4_encode(rows):
    """BI_RLE4, bottom row first: encoded runs of one or two alternating colours where they repeat,
    absolute runs (padded to a 16-bit word) elsewhere, an end of line after each row and an end of
    bitmap after the last."""
    out = bytearray()
    for row in reversed(rows):
        x, width = 0, len(row)

        def run_at(i):  # pixels from i that follow the two-colour pattern row[i], row[i + 1]
            n = 1
            while i + n < width and n < 255 and row[i + n] == row[i + n % 2]:
                n += 1
            return n

        while x < width:
            n = run_at(x)
            if n >= 4 or x + n == width:
                second = row[x + 1] if n > 1 else row[x]
                out += bytes((n, row[x] << 4 | second))
                x += n
                continue
            # Gather pixels up to the next long run into one absolute run.
            end = x
            while end < width and end - x < 255 and (end == x or run_at(end) < 4):
                end += 1
            literal = row[x:end]
            if len(literal) < 3:  # absolute runs are 3 or more pixels long
                for index in literal:
                    out += bytes((1, index << 4))
            else:
                packed = bytearray((literal[i] << 4) | (literal[i + 1] if i + 1 < len(literal) else 0)
                                   for i in range(0, len(literal), 2))
                if len(packed) % 2:
                    packed.append(0)
                out += bytes((0, len(literal))) + packed
            x = end
        out += b'\x00\x00'
    out[-2:] = b'\x00\x01'
    return bytes(out)


def rle4_file(width):
    table = b''.join(bytes(((i * 53 + 200) & 255, (i * 91 + 3) & 255, (i * 37 + 11) & 255, 0)) for i in range(16))
    stream = rle4_encode(rle4_indices(width))
    info = struct.pack('<IiiHHIIiiII', 40, width, HEIGHT, 1, 4, BI_RLE4, len(stream), 0, 0, 0, 0)
    offset = 14 + len(info) + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(stream), 0, 0, offset) + info + table + stream


def check_rle_file(path, bits, compression, stream_vs_rows):
    """Makes sure a fixture is what the tests take it for: a run-length file whose stream is shorter
    (-1), longer (1) or any length (0) compared with the rows it decodes to."""
    with open(path, 'rb') as f:
        data = f.read()
    info_size, width, height, _, bit_count, kind, size_image = struct.unpack_from('<IiiHHII', data, 14)
    rows = ((width * bits + 31) // 32) * 4 * height
    longer = (size_image > rows) - (size_image < rows)
    if (data[:2], info_size, bit_count, kind) != (b'BM', 40, bits, compression) or \
            (stream_vs_rows and longer != stream_vs_rows):
        sys.exit('%s: not the run-length file the tests need (%r, stream %d bytes, rows %d)'
                 % (path, (data[:2], info_size, bit_count, kind), size_image, rows))


def magick_pixels(path):
    return subprocess.run([CONVERT, path, '-depth', '8', 'rgb:-'], check=True, stdout=subprocess.PIPE).stdout


def make(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, 'in'))
    os.makedirs(os.path.join(folder, 'out'))
    with tempfile.TemporaryDirectory() as scratch:
        for bits in BIT_DEPTHS:
            for width in WIDTHS:
                source = os.path.join(scratch, 'source.ppm')
                with open(source, 'wb') as f:
                    f.write(pattern_ppm(width, COLOURS[bits]))
                stem = os.path.join(folder, 'in', 'im_%d_%d' % (bits, width))
                kind = 'TrueColor' if bits == 24 else 'Palette'
                subprocess.run([CONVERT, source, '-type', kind, '-compress', 'None', 'BMP3:' + stem + '.bmp'],
                               check=True)
                with open(stem + '.bmp', 'rb') as f:
                    header = f.read(54)
                info_size, w, h, _, bit_count, compression = struct.unpack_from('<IiiHHI', header, 14)
                if (header[:2], info_size, w, h, bit_count, compression) != (b'BM', 40, width, HEIGHT, bits, 0):
                    sys.exit('%s.bmp: ImageMagick wrote %r, not an uncompressed %d-bit BMP with a 40-byte '
                             'header' % (stem, (header[:2], info_size, w, h, bit_count, compression), bits))
                with open(stem + '.rgb', 'wb') as f:
                    f.write(magick_pixels(stem + '.bmp'))
        make_run_length(folder, scratch)
    make_masked(folder)


def write_run_length_pixels(stem, picture):
    """The picture encoded in <stem>.bmp, and ImageMagick's decoding of the file."""
    with open(stem + '.rgb', 'wb') as f:
        f.write(picture)
    with open(stem + '.magick.rgb', 'wb') as f:
        f.write(magick_pixels(stem + '.bmp'))


def make_run_length(folder, scratch):
    inside = os.path.join(folder, 'in')
    for width in RLE_WIDTHS:
        # Width 1 codes every row as one run either way: as long as its rows.
        shorter, longer = (-1, 1) if width > 1 else (0, 0)
        for kind, source, expect in (('flat', flat_ppm(width), shorter),
                                     ('noisy', pattern_ppm(width, COLOURS[8]), longer)):
            ppm_path = os.path.join(scratch, 'source.ppm')
            with open(ppm_path, 'wb') as f:
                f.write(source)
            stem = os.path.join(inside, 'rle8_%s_%d' % (kind, width))
            # An 8-bit palette file: ImageMagick run-length encodes only 8-bit pictures.
            subprocess.run([CONVERT, ppm_path, '-type', 'Palette', '-depth', '8', '-compress', 'RLE',
                            'BMP3:' + stem + '.bmp'], check=True)
            check_rle_file(stem + '.bmp', 8, BI_RLE8, expect)
            picture = source.split(b'\n', 1)[1]
            write_run_length_pixels(stem, picture)
            # ImageMagick codes each row with its padding, four pixels to a row 1 pixel wide, and reads
            # such a file back with the first pixels of its top rows wrong; at every other width its
            # decoding must be the picture it encoded.
            if width > 1 and magick_pixels(stem + '.bmp') != picture:
                sys.exit('%s.bmp: ImageMagick decodes other pixels than it encoded' % stem)

        stem = os.path.join(inside, 'rle4_%d' % width)
        with open(stem + '.bmp', 'wb') as f:
            f.write(rle4_file(width))
        check_rle_file(stem + '.bmp', 4, BI_RLE4, -1 if width > 1 else 0)
        decoded = magick_pixels(stem + '.bmp')
        # ImageMagick decodes what the encoder meant to draw, or the encoder is wrong.
        table = [((i * 37 + 11) & 255, (i * 91 + 3) & 255, (i * 53 + 200) & 255) for i in range(16)]
        meant = b''.join(bytes(table[i]) for row in rle4_indices(width) for i in row)
        if decoded != meant:
            sys.exit('%s.bmp: ImageMagick decodes other pixels than the encoder meant' % stem)
        write_run_length_pixels(stem, meant)

    stem = os.path.join(inside, 'art_rle_sample')
    shutil.copyfile(ART_RLE_SAMPLE, stem + '.bmp')
    check_rle_file(stem + '.bmp', 8, BI_RLE8, -1)
    write_run_length_pixels(stem, magick_pixels(stem + '.bmp'))


# Masked and top-down files. ImageMagick 6 writes 16-bit files with a 40-byte header and BI_BITFIELDS
# but without the masks, and Pillow writes no 16-bit or masked files at all: those forms come from the
# encoder below. Both programs write 32-bit files (BI_RGB); neither writes top-down files.
MASKED_WIDTHS = (3, 33)
MASKS_565 = (0xF800, 0x07E0, 0x001F)
MASKS_555 = (0x7C00, 0x03E0, 0x001F)
MASKS_XRGB = (0xFF0000, 0x00FF00, 0x0000FF)
MASKS_RGBX = (0xFF000000, 0x00FF0000, 0x0000FF00)  # red in the highest byte, the lowest unused
BI_RGB, BI_BITFIELDS = 0, 3


def masked_colour(x, y):
    return ((x * 37 + y * 11 + 5) & 255, (x * 13 + y * 41 + 90) & 255, (x * 71 + y * 7 + 200) & 255)


def masked_pattern(width, bits):
    """Rows of colours, top row first: as many colours as a table of `bits` bits holds, or any."""
    if bits > 8:
        return [[masked_colour(x, y) for x in range(width)] for y in range(HEIGHT)]
    entries = 1 << bits
    return [[masked_colour((x * 7 + y * 13) % entries, 0) for x in range(width)] for y in range(HEIGHT)]


def channel_bits(mask):
    return bin(mask).count('1')


def pack_masked(colour, masks):
    """A pixel value with each 8-bit channel cut to its mask's width and shifted into place."""
    value = 0
    for channel, mask in zip(colour, masks):
        shift = (mask & -mask).bit_length() - 1
        value |= (channel >> (8 - channel_bits(mask))) << shift
    return value


def own_file(width, top_down, bits, compression=BI_RGB, masks=None, optional_table=0):
    """A file with a 40-byte header: the pattern as 16-bit or 32-bit pixels through `masks` (16-bit
    BI_RGB is 5-5-5), 24-bit pixels, or 1, 4 and 8-bit indices into a table of the pattern's colours.
    Above 8 bits, `optional_table` entries of other colours follow the masks, counted in biClrUsed, as
    some programs add for palette devices; the pixels never refer to them."""
    table = b''
    rows = []
    pattern = masked_pattern(width, bits)
    if bits <= 8:
        colours = [masked_colour(i, 0) for i in range(1 << bits)]
        index = {c: i for i, c in enumerate(colours)}
        table = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
    else:
        table = b''.join(bytes((i, 255 - i, (i * 3) & 255, 0)) for i in range(optional_table))
    for y in range(HEIGHT):
        row = []
        for x in range(width):
            colour = pattern[y][x]
            if bits <= 8:
                row.append(index[colour])
            elif bits == 24:
                row.append(colour)
            else:
                row.append(pack_masked(colour, masks or MASKS_555))
        rows.append(row)
    data = bytearray()
    for row in (rows if top_down else reversed(rows)):
        line = bytearray()
        if bits <= 8:
            per = 8 // bits
            for i in range(0, width, per):
                byte = 0
                for j, v in enumerate(row[i:i + per]):
                    byte |= v << (8 - bits * (j + 1))
                line.append(byte)
        elif bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        else:
            for v in row:
                line += struct.pack('<H' if bits == 16 else '<I', v)
        line += bytes(-len(line) % 4)
        data += line
    extra = struct.pack('<3I', *masks) if compression == BI_BITFIELDS else b''
    info = struct.pack('<IiiHHIIiiII', 40, width, -HEIGHT if top_down else HEIGHT, 1, bits, compression,
                       len(data), 2835, 2835, optional_table if bits > 8 else 0, 0)
    offset = 14 + len(info) + len(extra) + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset) + info + extra + table + bytes(data)


# (stem, bits of each channel as the file stores it, how the file is made)
def masked_cases(width):
    def own(*args, **kwargs):
        return lambda path: open(path, 'wb').write(own_file(width, *args, **kwargs))
    rgb = (8, 8, 8)
    return [
        ('own_565_%d' % width, (5, 6, 5), own(False, 16, BI_BITFIELDS, MASKS_565)),
        ('own_555masks_%d' % width, (5, 5, 5), own(False, 16, BI_BITFIELDS, MASKS_555)),
        ('own_555_%d' % width, (5, 5, 5), own(False, 16)),
        ('own_32masks_%d' % width, rgb, own(False, 32, BI_BITFIELDS, MASKS_XRGB)),
        ('own_32masks_rgbx_%d' % width, rgb, own(False, 32, BI_BITFIELDS, MASKS_RGBX)),
        # The masks and a full optional table: 1,036 bytes between the headers and the pixel array.
        ('own_565_table256_%d' % width, (5, 6, 5), own(False, 16, BI_BITFIELDS, MASKS_565, optional_table=256)),
        ('own_topdown_1_%d' % width, rgb, own(True, 1)),
        ('own_topdown_4_%d' % width, rgb, own(True, 4)),
        ('own_topdown_8_%d' % width, rgb, own(True, 8)),
        ('own_topdown_24_%d' % width, rgb, own(True, 24)),
        ('own_topdown_565_%d' % width, (5, 6, 5), own(True, 16, BI_BITFIELDS, MASKS_565)),
        ('own_topdown_32masks_%d' % width, rgb, own(True, 32, BI_BITFIELDS, MASKS_XRGB)),
        ('pil_32_%d' % width, rgb, lambda path: pillow_write(path, width, 'RGBA')),
        ('pil_24_%d' % width, rgb, lambda path: pillow_write(path, width, 'RGB')),
        ('im_32_%d' % width, rgb, lambda path: magick_write_32(path, width)),
    ]


def masked_ppm(width, bits=24):
    return ppm(width, masked_pattern(width, bits))


def pillow_write(path, width, mode):
    from PIL import Image
    picture = Image.frombytes('RGB', (width, HEIGHT), masked_ppm(width).split(b'\n', 1)[1])
    picture.convert(mode).save(path, 'BMP')


def magick_write_32(path, width):
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, 'source.ppm')
        with open(source, 'wb') as f:
            f.write(masked_ppm(width))
        subprocess.run([CONVERT, source, '-alpha', 'set', '-define', 'bmp3:alpha=true', 'BMP3:' + path], check=True)


def pillow_pixels(path):
    from PIL import Image
    with Image.open(path) as picture:
        return picture.convert('RGB').tobytes()


def agree(a, b, bits):
    """Two decodings of one file agree in every channel's stored bits."""
    return len(a) == len(b) and all((p >> (8 - bits[i % 3])) == (q >> (8 - bits[i % 3]))
                                    for i, (p, q) in enumerate(zip(a, b)))


def make_masked(folder):
    inside = os.path.join(folder, 'in')
    listed = []
    for width in MASKED_WIDTHS:
        for stem, bits, write in masked_cases(width):
            path = os.path.join(inside, stem + '.bmp')
            write(path)
            with open(path, 'rb') as f:
                data = f.read()
            info_size, w, h, _, bit_count = struct.unpack_from('<IiiHH', data, 14)
            if (data[:2], info_size, w, abs(h)) != (b'BM', 40, width, HEIGHT):
                sys.exit('%s: not a %d x %d file with a 40-byte header' % (path, width, HEIGHT))
            magick, pillow = magick_pixels(path), pillow_pixels(path)
            # The two programs decode the file alike, and as the pattern it encodes, or the fixture is wrong.
            meant = masked_ppm(width, bit_count).split(b'\n', 1)[1]
            if not agree(magick, pillow, bits) or not agree(magick, meant, bits):
                sys.exit('%s: ImageMagick and Pillow decode it otherwise than the pattern' % path)
            with open(os.path.join(inside, stem + '.magick.rgb'), 'wb') as f:
                f.write(magick)
            with open(os.path.join(inside, stem + '.pil.rgb'), 'wb') as f:
                f.write(pillow)
            listed.append('%s %d %d %d\n' % ((stem,) + bits))
    with open(os.path.join(inside, 'masked.txt'), 'w') as f:
        f.writelines(listed)


def check(folder):
    out = os.path.join(folder, 'out')
    with open(os.path.join(out, 'written.txt')) as f:
        names = sorted(set(line.strip() for line in f if line.strip()))
    if not names:
        sys.exit('no files were written')
    failures = []
    for name in names:
        bmp = os.path.join(out, name)
        with open(os.path.splitext(bmp)[0] + '.rgb', 'rb') as f:
            expected = f.read()
        pillow_expected = os.path.splitext(bmp)[0] + '.pil.rgb'
        readers = [('ImageMagick', magick_pixels, expected)]
        if os.path.exists(pillow_expected):
            with open(pillow_expected, 'rb') as f:
                readers.append(('Pillow', pillow_pixels, f.read()))
        for reader, read, want in readers:
            try:
                got = read(bmp)
            except Exception as error:  # each program fails in its own way on a broken file
                failures.append('%s: %s cannot read it (%s)' % (name, reader, error))
                continue
            if got != want:
                first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
                failures.append('%s: %s reads pixels that differ from byte %d (%d bytes read, %d expected)'
                                % (name, reader, first, len(got), len(want)))
    for failure in failures:
        print(failure)
    by_pillow = sum(os.path.exists(os.path.join(out, os.path.splitext(n)[0] + '.pil.rgb')) for n in names)
    print('%d files read back by ImageMagick (%d of them by Pillow too), %d differ'
          % (len(names), by_pillow, len(failures)))
    sys.exit(1 if failures else 0)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('make', 'check'):
        sys.exit('usage: magick_interop.py make|check <folder>')
    {'make': make, 'check': check}[sys.argv[1]](sys.argv[2])


if __name__ == '__main__':
    main()

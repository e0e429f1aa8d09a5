#!/usr/bin/env python3
"""linkmap.py against a small link map in GNU ld's layout, with the forms that trip a reader up."""

import io
import os
import sys
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkmap  # noqa: E402

GCC = "/usr/lib/gcc/i686-w64-mingw32/12-win32"
MAP = f"""Archive member included to satisfy reference by file (symbol)

{GCC}/libstdc++.a(cp-demangle.o)
                              {GCC}/libstdc++.a(vterminate.o) (__cxa_demangle)

Discarded input sections

 .text$_ZN4CDib4SaveEPKc
                0x00000000      0x300 imaging/libimaging.a(Dib.cpp.obj)

Linker script and memory map

                0x00400000                        __image_base__ = 0x400000
LOAD app/CMakeFiles/Setup.dir/Main.cpp.obj

.text           0x00401000     0x2000
 *(.text)
 .text          0x00401000      0x100 app/CMakeFiles/Setup.dir/Main.cpp.obj
                0x00401000                WinMain@16
 .text$_ZN4CDib16LoadFromResourceEPKc
                0x00401100      0x200 imaging/libimaging.a(Dib.cpp.obj)
 *fill*         0x00401300       0x10
 .text          0x00401310      0x400 {GCC}/libstdc++.a(cp-demangle.o)
 .text          0x00401710       0x40 /tmp/ccAbc.ltrans0.ltrans.o
 .text          0x00401750        0x0 {GCC}/libgcc.a(_chkstk_ms.o)

.rdata          0x00404000      0x200
 .rdata         0x00404000       0x80 {GCC}/libstdc++.a(cp-demangle.o)
 .rdata$zzz     0x00404080       0x20 {GCC}/../lib/libpthread.a(thread.o)

.eh_frame       0x00405000      0x100
 .eh_frame      0x00405000       0x30 imaging/libimaging.a(Dib.cpp.obj)
 .eh_frame      0x00405030       0x50 {GCC}/libgcc_eh.a(unwind-dw2.o)

.pdata
 *(.pdata)

.bss            0x00406000      0x400
 .bss           0x00406000      0x400 {GCC}/libstdc++.a(eh_alloc.o)

.debug_info     0x00407000      0x800
 .debug_info    0x00407000      0x800 app/CMakeFiles/Setup.dir/Main.cpp.obj
"""


def summary(members=False):
    return linkmap.summarise(linkmap.parse(io.StringIO(MAP)), None, members)


class Origins(unittest.TestCase):
    def test_bytes_per_origin_and_section(self):
        by_origin, _ = summary()
        cases = [
            # origin, section, bytes: a name on its own line keeps its size; LTO output is the project's
            ("project", "code", 0x100 + 0x200 + 0x40),
            ("project", "unwind", 0x30),
            ("C++ library", "code", 0x400),
            ("C++ library", "rodata", 0x80),
            ("winpthreads", "rodata", 0x20),
            ("libgcc_eh", "unwind", 0x50),
            ("alignment", "code", 0x10),
        ]
        for origin, section, size in cases:
            with self.subTest(origin=origin, section=section):
                self.assertEqual(by_origin[origin][section], size)

    def test_what_is_not_in_the_file_is_not_counted(self):
        by_origin, _ = summary()
        self.assertNotIn("libgcc", by_origin, "an empty piece is no origin")
        total = sum(sum(counter.values()) for counter in by_origin.values())
        self.assertEqual(total, 0x100 + 0x200 + 0x10 + 0x400 + 0x40 + 0x80 + 0x20 + 0x30 + 0x50,
                         ".bss and debug sections take no bytes of the stripped file")

    def test_members_split_an_archive(self):
        by_origin, pieces = summary(members=True)
        self.assertEqual(by_origin["C++ library: cp-demangle.o"]["code"], 0x400)
        self.assertEqual(pieces[(".text$_ZN4CDib16LoadFromResourceEPKc", "libimaging.a(Dib.cpp.obj)")], 0x200)

    def test_printed_table_ends_with_the_total(self):
        by_origin, pieces = summary()
        out = io.StringIO()
        with redirect_stdout(out):
            linkmap.print_tables(by_origin, pieces, top=1)
        lines = out.getvalue().splitlines()
        total_line = next(line for line in lines if line.startswith("all "))
        self.assertTrue(total_line.endswith(" 2160"), total_line)
        self.assertIn("cp-demangle.o", out.getvalue(), "the largest piece is listed")

    def test_pieces_outside_the_memory_map_are_not_counted(self):
        without_header = MAP.replace(linkmap.MEMORY_MAP_HEADER, "")
        self.assertEqual(linkmap.summarise(linkmap.parse(io.StringIO(without_header)), None, False)[0], {})
        _, pieces = summary(members=True)
        self.assertNotIn((".text$_ZN4CDib4SaveEPKc", "libimaging.a(Dib.cpp.obj)"), pieces, "discarded")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Where the bytes of a linked program come from, read from GNU ld's link map (-Wl,-Map=FILE).

    linkmap.py MAP [--top N] [--members]

Prints one table of bytes per origin (the project's own code, the C++ library, libgcc, the thread
library, ...) and per output section (code, read-only data, unwind tables, ...), then the N largest
input pieces. With --members the origins are split further into archive members, so that one can see
which object of a library is pulled in (the demangler, the string instantiations).
"""

import argparse
import collections
import os
import re
import sys

# Output sections that end up in the file (not .bss), and the short names used in the tables.
SECTION_NAMES = {
    ".text": "code",
    ".rdata": "rodata",
    ".data": "data",
    ".eh_frame": "unwind",
    ".pdata": "unwind",
    ".xdata": "unwind",
    ".idata": "imports",
    ".CRT": "crt",
    ".tls": "tls",
}

# Where an input piece comes from, by the archive or object file that holds it.
ORIGINS = [
    ("C++ library", re.compile(r"libstdc\+\+\.a$|libsupc\+\+\.a$")),
    ("winpthreads", re.compile(r"libpthread\.a$|libwinpthread\.a$")),
    ("libgcc_eh", re.compile(r"libgcc_eh\.a$")),
    ("libgcc", re.compile(r"libgcc\.a$")),
    ("libmingwex", re.compile(r"libmingwex\.a$")),
    ("libmingw32", re.compile(r"libmingw32\.a$")),
    ("msvcrt stubs", re.compile(r"libmsvcrt\.a$|libmoldname\.a$")),
    ("import stubs", re.compile(r"lib(kernel32|user32|gdi32|advapi32|shell32|comdlg32|ole32|winspool)\.a$")),
    ("C start-up", re.compile(r"(crt2|crtbegin|crtend|dllcrt2)\.o$")),
]

OUTPUT_RE = re.compile(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")
INPUT_RE = re.compile(r"^ (\.\S+|COMMON)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
INPUT_NAME_ONLY_RE = re.compile(r"^ (\.\S+|COMMON)\s*$")
INPUT_CONT_RE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
FILL_RE = re.compile(r"^ \*fill\*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")


def split_file(path):
    """'/x/libfoo.a(member.o)' -> ('/x/libfoo.a', 'member.o'); a plain object -> (path, '')."""
    m = re.match(r"^(.*)\(([^()]*)\)$", path)
    if m:
        return m.group(1), m.group(2)
    return path, ""


def origin_of(path, project_root):
    archive, _member = split_file(path)
    for name, pattern in ORIGINS:
        if pattern.search(archive):
            return name
    if project_root and os.path.abspath(archive).startswith(project_root):
        return "project"
    if archive.endswith(".ltrans.o"):
        return "project"  # link-time optimisation: the project's objects, compiled again as one
    if not os.path.isabs(archive):
        return "project"  # relative paths in the map are the build tree's own objects and archives
    return os.path.basename(archive)


MEMORY_MAP_HEADER = "Linker script and memory map"


def parse(lines):
    """Yields (output_section, input_section, size, file) for every input piece of a loaded section.

    Only the memory map counts: the lists before it (archive members, discarded sections) name pieces
    in the same layout that are not in the program."""
    out_section = None
    pending_name = None
    in_memory_map = False
    for line in lines:
        line = line.rstrip("\n")
        if not in_memory_map:
            in_memory_map = line.startswith(MEMORY_MAP_HEADER)
            continue
        m = OUTPUT_RE.match(line)
        if m:
            out_section = m.group(1)
            pending_name = None
            continue
        if line and not line[0].isspace():
            # An output section with no size on its line (.pdata, .stab, ...) or other text: its
            # pieces, if any, are not part of what we count.
            out_section = None
            pending_name = None
            continue
        if out_section is None:
            continue
        m = FILL_RE.match(line)
        if m:
            yield out_section, "*fill*", int(m.group(1), 16), "(alignment)"
            continue
        m = INPUT_RE.match(line)
        if m:
            pending_name = None
            yield out_section, m.group(1), int(m.group(3), 16), m.group(4).strip()
            continue
        m = INPUT_NAME_ONLY_RE.match(line)
        if m:
            pending_name = m.group(1)
            continue
        m = INPUT_CONT_RE.match(line)
        if m and pending_name:
            yield out_section, pending_name, int(m.group(2), 16), m.group(3).strip()
            pending_name = None
            continue
        pending_name = None


def summarise(pieces, project_root, members):
    by_origin = collections.defaultdict(collections.Counter)
    by_piece = collections.Counter()
    for out_section, in_section, size, path in pieces:
        if out_section not in SECTION_NAMES or size == 0:
            continue
        if path == "(alignment)":
            origin = "alignment"
        else:
            origin = origin_of(path, project_root)
            if members:
                archive, member = split_file(path)
                origin = f"{origin}: {member or os.path.basename(archive)}"
            by_piece[(in_section, os.path.basename(path))] += size
        by_origin[origin][SECTION_NAMES[out_section]] += size
    return by_origin, by_piece


def print_tables(by_origin, by_piece, top, out=None):
    out = out or sys.stdout
    names = dict.fromkeys(SECTION_NAMES.values())  # in order, once each
    columns = [c for c in names if any(c in row for row in by_origin.values())]
    width = max([len("origin")] + [len(k) for k in by_origin]) + 2
    header = "origin".ljust(width) + "".join(c.rjust(10) for c in columns) + "total".rjust(10)
    print(header, file=out)
    totals = collections.Counter()
    rows = sorted(by_origin.items(), key=lambda kv: -sum(kv[1].values()))
    for origin, counter in rows:
        totals.update(counter)
        cells = "".join(str(counter.get(c, 0)).rjust(10) for c in columns)
        print(origin.ljust(width) + cells + str(sum(counter.values())).rjust(10), file=out)
    cells = "".join(str(totals.get(c, 0)).rjust(10) for c in columns)
    print("all".ljust(width) + cells + str(sum(totals.values())).rjust(10), file=out)
    if top:
        print(f"\nthe {top} largest input pieces:", file=out)
        for (section, name), size in by_piece.most_common(top):
            print(f"{size:10} {section} {name}", file=out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("--top", type=int, default=0, help="also list the N largest input pieces")
    parser.add_argument("--members", action="store_true", help="split origins into archive members")
    parser.add_argument("--project-root", default=None, help="objects below this folder are the project's")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.project_root) if args.project_root else None
    with open(args.map, encoding="utf-8", errors="replace") as f:
        by_origin, by_piece = summarise(parse(f), root, args.members)
    if not by_origin:
        print(f"{args.map}: no loaded sections found; is it a GNU ld link map?", file=sys.stderr)
        return 1
    try:
        print_tables(by_origin, by_piece, args.top)
    except BrokenPipeError:  # the reader (head, less) has seen enough
        sys.stdout = open(os.devnull, "w")
    return 0


if __name__ == "__main__":
    sys.exit(main())

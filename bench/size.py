#!/usr/bin/env python3
"""The size of an executable beyond its resources: what must be read from the disc besides the pictures.

    size.py EXE [--map LINKMAP] [--goal BYTES]

Prints the file size, the bytes of its resource data (every resource's payload, as pefile reads the
resource directory) and the rest, with the ratio to the goal (64 KiB unless given). With --map the link
map's table of origins follows (see linkmap.py). Needs pefile (Debian's python3-pefile).
"""

import argparse
import os
import sys

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkmap  # noqa: E402

DEFAULT_GOAL = 64 * 1024


def resource_bytes(pe):
    """Sum of the payloads of every resource, walking the directory to its leaves."""
    total = 0
    seen = set()

    def walk(directory, depth):
        nonlocal total
        if depth > 3:  # type, name, language: a deeper tree is malformed
            return
        for entry in directory.entries:
            if hasattr(entry, "directory"):
                walk(entry.directory, depth + 1)
            elif hasattr(entry, "data"):
                key = (entry.data.struct.OffsetToData, entry.data.struct.Size)
                if key not in seen:
                    seen.add(key)
                    total += entry.data.struct.Size

    if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        walk(pe.DIRECTORY_ENTRY_RESOURCE, 1)
    return total


def measure(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    machine = {0x14C: "i686", 0x8664: "x86_64"}.get(pe.FILE_HEADER.Machine, hex(pe.FILE_HEADER.Machine))
    stripped = bool(pe.FILE_HEADER.Characteristics & 0x0200) or pe.FILE_HEADER.PointerToSymbolTable == 0
    size = os.path.getsize(path)
    resources = resource_bytes(pe)
    return {"machine": machine, "stripped": stripped, "size": size, "resources": resources,
            "beyond": size - resources}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe")
    parser.add_argument("--map", help="the link map of the executable")
    parser.add_argument("--goal", type=int, default=DEFAULT_GOAL, help="bytes beyond the resources")
    args = parser.parse_args(argv)
    try:
        m = measure(args.exe)
    except (OSError, pefile.PEFormatError) as error:
        print(f"size.py: {args.exe}: {error}", file=sys.stderr)
        return 1
    print(f"{os.path.basename(args.exe)} ({m['machine']}, {'stripped' if m['stripped'] else 'NOT stripped'}): "
          f"{m['size']:,} bytes, resources {m['resources']:,}, beyond them {m['beyond']:,} "
          f"= {m['beyond'] / 1024:.1f} KiB ({m['beyond'] / args.goal:.2f} x the goal of {args.goal:,})")
    if args.map:
        print()
        return linkmap.main([args.map])
    return 0


if __name__ == "__main__":
    sys.exit(main())

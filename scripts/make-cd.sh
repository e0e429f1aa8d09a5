#!/usr/bin/env bash
# Makes the installation CD image from a folder of component installers:
#   scripts/make-cd.sh SOURCE_DIR OUTPUT.iso [--label TEXT] [--tree DIR] [--force] [--setup-dir DIR]
# The check, the CD tree and the image are made by make_cd.py beside this script (--help lists the
# options); the README's "Making the CD" tells the whole way. Exit status: 0 written, 1 nothing written,
# 2 usage error.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if ! command -v xorriso >/dev/null; then
    "$here/install-deps.sh" >&2 || { echo "make-cd: xorriso is missing and scripts/install-deps.sh failed" >&2; exit 1; }
fi
exec /usr/bin/python3 "$here/make_cd.py" "$@"

#!/usr/bin/env bash
# Makes the installation CD image from a folder of component installers:
#   scripts/make-cd.sh SOURCE_DIR OUTPUT.iso [--label TEXT] [--tree DIR] [--force] [--setup-dir DIR]
#                      [--sign-pkcs12 FILE | --sign-cert FILE --sign-key FILE] [--sign-password-file FILE|-]
#                      [--sign-url URL] [--timestamp URL] [--sign-ca FILE]
# The check, the CD tree and the image are made by make_cd.py beside this script (--help lists the
# options); the README's "Making the CD" tells the whole way. Exit status: 0 written, 1 nothing written,
# 2 usage error.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tools=(xorriso)
for arg in "$@"; do
    case $arg in --sign-pkcs12* | --sign-cert*) tools+=(osslsigncode openssl) ;; esac
done
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        "$here/install-deps.sh" >&2 || { echo "make-cd: $tool is missing and scripts/install-deps.sh failed" >&2; exit 1; }
        break
    fi
done
exec /usr/bin/python3 "$here/make_cd.py" "$@"

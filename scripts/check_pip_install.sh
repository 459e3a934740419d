#!/usr/bin/env bash
# Installs texelmix with pip into a scratch directory, offline, and imports it.
set -euo pipefail
python=${1:-python3}
root="$(cd "$(dirname "$0")/.." && pwd)"
target=$(mktemp -d)
trap 'rm -rf "$target"' EXIT
"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --target "$target" "$root/python/texelmix"
PYTHONPATH="$target" "$python" -c 'import texelmix; assert texelmix.toGX2rgba4(b"\x12\x34") == b"\x23\x41"; print("pip-installed texelmix imports")'

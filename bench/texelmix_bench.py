#!/usr/bin/env python3
"""Throughput of the texelmix converters.

Usage, after building the module with CMake:

    PYTHONPATH=build/python python3 bench/texelmix_bench.py

Options: --mib N (default 64), --py-kib N (default 256), --repeat N (5).

Each converter turns the same random input of --mib MiB.  Its speed is
printed in MB/s (input bytes per second, best of --repeat runs) next to a
plain copy of the same input, bytes(bytearray(data)), timed in the same run,
and next to a straightforward pure-Python loop run on a smaller input and
scaled to MB/s.  "copy/conv" is how many times slower than the copy the
converter is; the target is at most 2.0.
"""

import argparse
import os
import sys
import time

import texelmix


def _py_rotate(data, left):
    # The obvious per-pixel loop through Python integers.
    out = bytearray(len(data))
    for i in range(len(data) // 2):
        v = data[2 * i] * 256 + data[2 * i + 1]
        w = ((v << left) | (v >> (16 - left))) & 0xFFFF
        out[2 * i:2 * i + 2] = w.to_bytes(2, "big")
    return bytes(out)


def _py_widen(data):
    out = bytearray(len(data) // 3 * 4)
    for i in range(len(data) // 3):
        v = (data[3 * i] << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2]
        out[4 * i:4 * i + 4] = (v * 256 + 255).to_bytes(4, "big")
    return bytes(out)


# name, argument type, pure-Python equivalent
CASES = [
    ("toGX2rgb5a1", bytes, lambda d: _py_rotate(d, 1)),
    ("toDDSrgb5a1", bytearray, lambda d: _py_rotate(d, 15)),
    ("toGX2rgba4", bytes, lambda d: _py_rotate(d, 4)),
    ("toDDSrgba4", bytearray, lambda d: _py_rotate(d, 12)),
    ("rgb8torgbx8", bytes, _py_widen),
]


def best_seconds(func, arg, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        func(arg)
        best = min(best, time.perf_counter() - start)
    return best


def mbps(size, seconds):
    return size / seconds / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mib", type=int, default=64,
                        help="input size for the converters and the copy")
    parser.add_argument("--py-kib", type=int, default=256,
                        help="input size for the pure-Python loops")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    size = args.mib * 1024 * 1024
    data = os.urandom(size)
    small = data[:args.py_kib * 1024]
    print("texelmix from %s" % texelmix.__file__)
    print("input %d MiB, pure-Python loops on %d KiB, best of %d runs"
          % (args.mib, args.py_kib, args.repeat))

    copy = mbps(size, best_seconds(lambda d: bytes(bytearray(d)), data,
                                   args.repeat))
    print("%-12s %10.1f MB/s" % ("plain copy", copy))
    print("%-12s %10s %10s %10s %10s %10s" % (
        "function", "MB/s", "copy MB/s", "copy/conv", "Python", "vs Python"))

    worst = 0.0
    for name, kind, py_func in CASES:
        func = getattr(texelmix, name)
        big = kind(data)
        low = kind(small)
        if func(low) != py_func(low):  # the comparison must be like for like
            sys.exit("%s disagrees with its pure-Python loop" % name)
        conv = mbps(size, best_seconds(func, big, args.repeat))
        py = mbps(len(small), best_seconds(py_func, low, 1))
        ratio = copy / conv
        worst = max(worst, ratio)
        print("%-12s %10.1f %10.1f %10.2f %10.2f %9.0fx" % (
            name, conv, copy, ratio, py, conv / py))

    print("slowest converter: %.2f times the copy time (target <= 2.0): %s"
          % (worst, "met" if worst <= 2.0 else "NOT MET"))


if __name__ == "__main__":
    main()

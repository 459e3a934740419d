"""Unit tests of the texelmix extension module.

Run with the built module on PYTHONPATH, e.g.
    PYTHONPATH=build/python \
        python3 -m unittest discover -s python/texelmix/tests -v
"""

import importlib.machinery
import importlib.util
import random
import sys
import unittest

import texelmix

GX2_5551 = texelmix.toGX2rgb5a1
DDS_5551 = texelmix.toDDSrgb5a1
GX2_4444 = texelmix.toGX2rgba4
DDS_4444 = texelmix.toDDSrgba4
RGBX = texelmix.rgb8torgbx8

# Each function with the exact type it accepts.
FUNCTIONS = [
    (GX2_5551, bytes),
    (DDS_5551, bytearray),
    (GX2_4444, bytes),
    (DDS_4444, bytearray),
    (RGBX, bytes),
]

# Reference models written from the pixel definitions, kept deliberately naive
# so that they check the word-at-a-time C loops independently.
def _rotate16(data, left):
    out = bytearray(len(data))
    for i in range(0, len(data) - 1, 2):
        v = data[i] << 8 | data[i + 1]
        w = ((v << left) | (v >> (16 - left))) & 0xFFFF
        out[i:i + 2] = w.to_bytes(2, "big")
    return bytes(out)


def _widen(data):
    out = bytearray()
    for i in range(len(data) // 3):
        out += data[3 * i:3 * i + 3] + b"\xff"
    return bytes(out)


MODELS = [
    (GX2_5551, bytes, lambda d: _rotate16(d, 1)),
    (DDS_5551, bytearray, lambda d: _rotate16(d, 15)),
    (GX2_4444, bytes, lambda d: _rotate16(d, 4)),
    (DDS_4444, bytearray, lambda d: _rotate16(d, 12)),
    (RGBX, bytes, _widen),
]


class BytesSub(bytes):
    pass


class BytearraySub(bytearray):
    pass


def _rand_bytes(rng, n):
    return bytes(rng.getrandbits(8) for _ in range(n))


class ExamplesTest(unittest.TestCase):
    # Known pixel values, including odd lengths and partial RGB pixels.
    CASES = [
        (GX2_5551, bytes.fromhex("8000"), "0001"),
        (DDS_5551, bytearray.fromhex("0001"), "8000"),
        (GX2_4444, bytes.fromhex("1234"), "2341"),
        (DDS_4444, bytearray.fromhex("2341"), "1234"),
        (RGBX, bytes.fromhex("0102030405"), "010203ff"),
        # An odd byte is not a pixel: its output byte is 0.
        (GX2_5551, bytes.fromhex("80017f"), "000300"),
        (DDS_5551, bytearray.fromhex("0003ff"), "800100"),
        (GX2_4444, bytes.fromhex("12"), "00"),
        (DDS_4444, bytearray.fromhex("4123ab"), "341200"),
        # Partial trailing RGB pixels are dropped.
        (RGBX, bytes.fromhex("01"), ""),
        (RGBX, bytes.fromhex("0102"), ""),
        (RGBX, bytes.fromhex("010203"), "010203ff"),
        (RGBX, bytes.fromhex("0102030405060708"), "010203ff040506ff"),
        # Fixed points and all-ones stay put.
        (GX2_5551, bytes.fromhex("ffff0000"), "ffff0000"),
        (DDS_4444, bytearray.fromhex("ffff0000"), "ffff0000"),
    ]

    def test_examples(self):
        for func, data, expected in self.CASES:
            with self.subTest(func=func.__name__, data=data.hex()):
                result = func(data)
                self.assertIs(type(result), bytes)
                self.assertEqual(result.hex(), expected)

    def test_empty_input_gives_empty_bytes(self):
        for func, kind in FUNCTIONS:
            with self.subTest(func=func.__name__):
                result = func(kind())
                self.assertIs(type(result), bytes)
                self.assertEqual(result, b"")


class RandomDataTest(unittest.TestCase):
    # Lengths around the 8-byte word size and the loop tails, plus large ones.
    LENGTHS = list(range(0, 40)) + [63, 64, 65, 255, 256, 257, 4095, 4096, 4097]

    def setUp(self):
        self.rng = random.Random(20240611)

    def test_matches_reference_model(self):
        for func, kind, model in MODELS:
            for n in self.LENGTHS:
                data = _rand_bytes(self.rng, n)
                with self.subTest(func=func.__name__, n=n):
                    result = func(kind(data))
                    self.assertIs(type(result), bytes)
                    self.assertEqual(result, model(data))

    def test_inverse_pairs(self):
        for forward, backward in ((GX2_5551, DDS_5551), (GX2_4444, DDS_4444)):
            for n in self.LENGTHS:
                data = _rand_bytes(self.rng, n)
                with self.subTest(pair=forward.__name__, n=n):
                    there = forward(data)
                    back = backward(bytearray(there))
                    if n % 2 == 0:
                        self.assertEqual(back, data)
                    else:
                        # The odd byte was zeroed on the way there.
                        self.assertEqual(back, data[:-1] + b"\0")
                    # The other order round-trips too.
                    self.assertEqual(forward(backward(bytearray(there))), there)

    def test_output_length(self):
        for func, kind in FUNCTIONS:
            for n in self.LENGTHS:
                with self.subTest(func=func.__name__, n=n):
                    want = n // 3 * 4 if func is RGBX else n
                    self.assertEqual(len(func(kind(n))), want)

    def test_input_is_never_changed(self):
        for func, kind in FUNCTIONS:
            data = kind(_rand_bytes(self.rng, 1001))
            before = bytes(data)
            with self.subTest(func=func.__name__):
                result = func(data)
                self.assertEqual(bytes(data), before)
                self.assertIsNot(result, data)
                # A bytearray argument is not resized or locked afterwards.
                if kind is bytearray:
                    data.append(1)
                    self.assertEqual(len(data), 1002)

    def test_results_are_new_objects(self):
        # Even an empty or unchanged result must not alias the argument.
        for func, kind in FUNCTIONS:
            with self.subTest(func=func.__name__):
                data = kind(b"\xff\xff\xff\xff\xff\xff")
                self.assertIsNot(func(data), data)


class ArgumentTest(unittest.TestCase):
    @staticmethod
    def _message(expected, value):
        return ("Argument 'data' has incorrect type (expected %s, got %s)"
                % (expected, type(value).__name__))

    def test_wrong_types_are_refused(self):
        others = [b"\x01\x02", bytearray(b"\x01\x02"), BytesSub(b"\x01\x02"),
                  BytearraySub(b"\x01\x02"), memoryview(b"\x01\x02"), "ab", 12,
                  [1, 2], (1, 2), 1.5]
        for func, kind in FUNCTIONS:
            for value in others:
                if type(value) is kind:
                    continue
                with self.subTest(func=func.__name__,
                                  value=type(value).__name__):
                    with self.assertRaises(TypeError) as ctx:
                        func(value)
                    self.assertEqual(str(ctx.exception),
                                     self._message(kind.__name__, value))

    def test_none_fails_at_its_length(self):
        for func, _ in FUNCTIONS:
            with self.subTest(func=func.__name__):
                with self.assertRaises(TypeError) as ctx:
                    func(None)
                self.assertEqual(str(ctx.exception),
                                 "object of type 'NoneType' has no len()")

    def test_exactly_one_positional_argument(self):
        for func, kind in FUNCTIONS:
            with self.subTest(func=func.__name__):
                with self.assertRaises(TypeError):
                    func()
                with self.assertRaises(TypeError):
                    func(kind(), kind())
                with self.assertRaises(TypeError):
                    func(data=kind())


class ModuleTest(unittest.TestCase):
    def test_functions_in_order_without_docstrings(self):
        # The five converters are the module's only public names.
        names = [k for k in vars(texelmix) if not k.startswith("__")]
        self.assertEqual(names, ["toGX2rgb5a1", "toDDSrgb5a1", "toGX2rgba4",
                                 "toDDSrgba4", "rgb8torgbx8"])
        for name in names:
            self.assertTrue(callable(getattr(texelmix, name)))
            self.assertIsNone(getattr(texelmix, name).__doc__)

    def test_module_attributes(self):
        self.assertIsNone(texelmix.__doc__)
        self.assertIs(type(texelmix.__test__), dict)
        self.assertEqual(texelmix.__test__, {})
        self.assertIs(sys.modules["texelmix"], texelmix)

    def _load_fresh(self, name):
        # Loads the same shared library again under another dotted name
        # (its init function is found by the last component), so that the
        # registration during initialisation can be watched.
        loader = importlib.machinery.ExtensionFileLoader(name,
                                                         texelmix.__file__)
        found = importlib.util.spec_from_file_location(name, texelmix.__file__,
                                                       loader=loader)
        return importlib.util.module_from_spec(found)

    def test_initialisation_registers_only_a_missing_name(self):
        saved = sys.modules.pop("texelmix")
        try:
            fresh = self._load_fresh("texelmix_alias_a.texelmix")
            self.assertIs(sys.modules["texelmix"], fresh)
            self.assertEqual(fresh.toGX2rgba4(b"\x12\x34"), b"\x23\x41")

            placeholder = object()
            sys.modules["texelmix"] = placeholder
            self._load_fresh("texelmix_alias_b.texelmix")
            self.assertIs(sys.modules["texelmix"], placeholder)
        finally:
            sys.modules["texelmix"] = saved


if __name__ == "__main__":
    unittest.main()

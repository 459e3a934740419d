// texelmix: a CPython extension module that rewrites raw texture pixel data.
//
// Four functions rotate the bits of big-endian 16-bit pixels between the GX2
// and the DDS order of the RGB5A1 and RGBA4 formats; one widens 24-bit RGB
// pixels to 32-bit pixels with an opaque fourth byte.  Every function takes
// one positional argument ("data") of an exact type and returns new bytes;
// the input is only read.  Written against the plain CPython C API and the
// C++ core language only, so the module needs no C++ runtime library.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <cstring>

namespace {

using Byte = unsigned char;

// Rotates each 16-bit lane of `w` left by `S` bits (0 < S < 16).
//
// A byte swap of a 16-bit value is its rotation by 8, and rotations add up,
// so rotating a lane held in host order gives the same bytes in memory as
// rotating the big-endian pixel value: the loops below need no byte swaps
// and work unchanged on hosts of either byte order.
template <unsigned S>
inline std::uint64_t RotateLanesLeft(std::uint64_t w) {
  static_assert(S > 0 && S < 16, "rotation must move bits");
  // The low S bits of every lane: where the bits leaving the lane's top land.
  constexpr std::uint64_t kLow =
      ((std::uint64_t{1} << S) - 1) * 0x0001000100010001u;
  return ((w << S) & ~kLow) | ((w >> (16 - S)) & kLow);
}

// Rotates the 16-bit pixels of `in` (`size` bytes) into `out`.  A trailing
// odd byte is not part of a pixel; its output byte is 0.
template <unsigned S>
void RotatePixels(const Byte *in, Byte *out, Py_ssize_t size) {
  const Py_ssize_t words = size / 8;
  for (Py_ssize_t i = 0; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, in + 8 * i, 8);  // unaligned-safe; compiles to one load
    w = RotateLanesLeft<S>(w);
    std::memcpy(out + 8 * i, &w, 8);
  }
  for (Py_ssize_t i = words * 8; i + 1 < size; i += 2) {
    const unsigned v = (unsigned{in[i]} << 8) | in[i + 1];
    const unsigned r = ((v << S) | (v >> (16 - S))) & 0xFFFFu;
    out[i] = static_cast<Byte>(r >> 8);
    out[i + 1] = static_cast<Byte>(r & 0xFFu);
  }
  if (size % 2 != 0) {
    out[size - 1] = 0;
  }
}

// Widens `pixels` RGB pixels of `in` to R, G, B, 0xFF in `out`.
void WidenRgb(const Byte *in, Byte *out, Py_ssize_t pixels) {
  // The fourth byte of each output pixel is forced to 0xFF whatever the
  // byte order of the host, by or-ing a word built from bytes.
  static constexpr Byte kAlphaBytes[4] = {0, 0, 0, 0xFF};
  std::uint32_t alpha;
  std::memcpy(&alpha, kAlphaBytes, 4);
  // A 4-byte load stays inside the input while one byte follows the pixel,
  // which holds for every pixel but possibly the last.
  Py_ssize_t i = 0;
  for (; i + 1 < pixels; ++i) {
    std::uint32_t w;
    std::memcpy(&w, in + 3 * i, 4);
    w |= alpha;
    std::memcpy(out + 4 * i, &w, 4);
  }
  for (; i < pixels; ++i) {
    out[4 * i] = in[3 * i];
    out[4 * i + 1] = in[3 * i + 1];
    out[4 * i + 2] = in[3 * i + 2];
    out[4 * i + 3] = 0xFF;
  }
}

// Refuses anything but an object of exactly `required` (subclasses too),
// setting TypeError.  None is let through the type test, as an optional
// argument would be, and refused where its length is taken.
bool CheckData(PyObject *data, PyTypeObject *required,
               const char *required_name) {
  if (data == Py_None) {
    PyErr_SetString(PyExc_TypeError, "object of type 'NoneType' has no len()");
    return false;
  }
  if (Py_TYPE(data) != required) {
    PyErr_Format(PyExc_TypeError,
                 "Argument '%.200s' has incorrect type "
                 "(expected %.200s, got %.200s)",
                 "data", required_name, Py_TYPE(data)->tp_name);
    return false;
  }
  return true;
}

// Shared body of the four 16-bit converters.
template <unsigned S>
PyObject *Convert16(PyObject *data, bool from_bytearray) {
  if (from_bytearray) {
    if (!CheckData(data, &PyByteArray_Type, "bytearray")) {
      return nullptr;
    }
  } else if (!CheckData(data, &PyBytes_Type, "bytes")) {
    return nullptr;
  }
  const Py_ssize_t size = from_bytearray ? PyByteArray_GET_SIZE(data)
                                         : PyBytes_GET_SIZE(data);
  PyObject *result = PyBytes_FromStringAndSize(nullptr, size);
  if (result == nullptr) {
    return nullptr;  // MemoryError is set
  }
  // The input buffer is taken only now: no Python code runs in between,
  // so a bytearray cannot have been resized or moved.
  const Byte *in = reinterpret_cast<const Byte *>(
      from_bytearray ? PyByteArray_AS_STRING(data) : PyBytes_AS_STRING(data));
  Byte *out = reinterpret_cast<Byte *>(PyBytes_AS_STRING(result));
  RotatePixels<S>(in, out, size);
  return result;
}

PyObject *ToGx2Rgb5a1(PyObject *, PyObject *data) {
  return Convert16<1>(data, false);
}

PyObject *ToDdsRgb5a1(PyObject *, PyObject *data) {
  return Convert16<15>(data, true);  // right by 1 = left by 15
}

PyObject *ToGx2Rgba4(PyObject *, PyObject *data) {
  return Convert16<4>(data, false);
}

PyObject *ToDdsRgba4(PyObject *, PyObject *data) {
  return Convert16<12>(data, true);  // right by 4 = left by 12
}

PyObject *Rgb8ToRgbx8(PyObject *, PyObject *data) {
  if (!CheckData(data, &PyBytes_Type, "bytes")) {
    return nullptr;
  }
  const Py_ssize_t pixels = PyBytes_GET_SIZE(data) / 3;
  if (pixels > PY_SSIZE_T_MAX / 4) {
    return PyErr_NoMemory();  // the output size would not fit
  }
  PyObject *result = PyBytes_FromStringAndSize(nullptr, pixels * 4);
  if (result == nullptr) {
    return nullptr;
  }
  WidenRgb(reinterpret_cast<const Byte *>(PyBytes_AS_STRING(data)),
           reinterpret_cast<Byte *>(PyBytes_AS_STRING(result)), pixels);
  return result;
}

// The functions in their fixed order; none has a docstring.
PyMethodDef kMethods[] = {
    {"toGX2rgb5a1", ToGx2Rgb5a1, METH_O, nullptr},
    {"toDDSrgb5a1", ToDdsRgb5a1, METH_O, nullptr},
    {"toGX2rgba4", ToGx2Rgba4, METH_O, nullptr},
    {"toDDSrgba4", ToDdsRgba4, METH_O, nullptr},
    {"rgb8torgbx8", Rgb8ToRgbx8, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "texelmix",
    nullptr,  // no module docstring
    -1,       // no per-module state
    kMethods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Adds `value` to `module` under `name`; consumes the reference to `value`
// whether or not it succeeds.
bool AddStolen(PyObject *module, const char *name, PyObject *value) {
  if (value == nullptr) {
    return false;
  }
  if (PyModule_AddObject(module, name, value) < 0) {
    Py_DECREF(value);
    return false;
  }
  return true;
}

// Puts `module` into sys.modules as "texelmix" unless that name is taken.
bool Register(PyObject *module) {
  PyObject *modules = PyImport_GetModuleDict();  // borrowed
  PyObject *key = PyUnicode_InternFromString("texelmix");
  if (key == nullptr) {
    return false;
  }
  PyObject *held = PyDict_SetDefault(modules, key, module);  // borrowed
  Py_DECREF(key);
  return held != nullptr;
}

}  // namespace

PyMODINIT_FUNC PyInit_texelmix(void) {
  PyObject *module = PyModule_Create(&kModule);
  if (module != nullptr && AddStolen(module, "__test__", PyDict_New()) &&
      Register(module)) {
    return module;
  }
  Py_XDECREF(module);
  if (!PyErr_Occurred()) {
    PyErr_SetString(PyExc_ImportError, "init texelmix");
  }
  return nullptr;
}

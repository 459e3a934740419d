#pragma once

// Plain value types of the format. Member order and widths are also the
// on-disk layout: values and arrays of them move as raw bytes, so each type
// is trivially copyable with no padding (checked below).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

struct Vector2 {
    float u = 0.0f;
    float v = 0.0f;

    Vector2() = default;
    Vector2(float u_, float v_) : u(u_), v(v_) {}
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float f) { return *this = *this * f; }

    float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3 Cross(const Vector3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }

    // Scales to length 1; a zero vector stays zero.
    Vector3& Normalize() {
        float length = std::sqrt(x * x + y * y + z * z);
        if (length == 0.0f)
            length = 1.0f;
        x /= length;
        y /= length;
        z /= length;
        return *this;
    }

    // Exactly zero, or (useEpsilon) every component below 0.0001 in magnitude.
    bool IsZero(bool useEpsilon = false) const {
        if (!useEpsilon)
            return x == 0.0f && y == 0.0f && z == 0.0f;
        return std::fabs(double(x)) < 0.0001 && std::fabs(double(y)) < 0.0001 && std::fabs(double(z)) < 0.0001;
    }

    // The angle in radians between the two directions.
    float AngleTo(const Vector3& o) const {
        Vector3 a = *this;
        Vector3 b = o;
        a.Normalize();
        b.Normalize();
        const float d = a.Dot(b);
        if (double(d) > 1.0)
            return 0.0f;
        if (double(d) < -1.0)
            return 3.141592f;
        if (d == 0.0f)
            return 1.570796f;
        return std::acos(d);
    }

    void SetZero() { x = y = z = 0.0f; }
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct Color3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct Color4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color4() = default;
    Color4(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    bool operator==(const Color4& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4& o) const { return !(*this == o); }
};

// w first, as in the NIF blocks.
struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// w last, as in the Havok records.
struct QuaternionXYZW {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct Matrix3 {
    Vector3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    Vector3& operator[](int row) { return rows[row]; }
    const Vector3& operator[](int row) const { return rows[row]; }
};

// Row-major; the translation is in column 3.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int index) { return m[index]; }
    float operator[](int index) const { return m[index]; }

    void GetRow(int row, Vector3& out) const { out = {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }
    void SetRow(int row, const Vector3& v) {
        m[row * 4] = v.x;
        m[row * 4 + 1] = v.y;
        m[row * 4 + 2] = v.z;
    }

    Matrix4 operator*(const Matrix4& o) const {
        Matrix4 r;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += m[row * 4 + k] * o.m[k * 4 + col];
                r.m[row * 4 + col] = sum;
            }
        return r;
    }

    // The affine image of p, translation included.
    Vector3 operator*(const Vector3& p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
    }

    // this = R × this, R the rotation by angle radians about the (unnormalised) axis.
    void Rotate(float angle, const Vector3& axis) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float t = 1.0f - c;
        const float x = axis.x, y = axis.y, z = axis.z;
        Matrix4 r;
        r.m[0] = x * x * t + c;
        r.m[1] = x * y * t - z * s;
        r.m[2] = x * z * t + y * s;
        r.m[4] = x * y * t + z * s;
        r.m[5] = y * y * t + c;
        r.m[6] = y * z * t - x * s;
        r.m[8] = x * z * t - y * s;
        r.m[9] = y * z * t + x * s;
        r.m[10] = z * z * t + c;
        *this = r * *this;
    }

    // this = diag(x, y, z, 1) × this.
    void Scale(float x, float y, float z) {
        for (int col = 0; col < 4; ++col) {
            m[col] *= x;
            m[4 + col] *= y;
            m[8 + col] *= z;
        }
    }
};

struct MatTransform {
    Vector3 translation;
    Matrix3 rotation;
    float scale = 1.0f;

    // Rotation rows with the translation in column 3; scale multiplies the diagonal.
    Matrix4 ToMatrix() const {
        Matrix4 r;
        for (int row = 0; row < 3; ++row) {
            r.SetRow(row, rotation[row]);
            r[row * 4 + row] *= scale;
        }
        r[3] = translation.x;
        r[7] = translation.y;
        r[11] = translation.z;
        return r;
    }
};

struct QuaternionTransform {
    Vector3 translation;
    Quaternion rotation;
    float scale = 1.0f;
};

struct Triangle {
    uint16_t i0 = 0;
    uint16_t i1 = 0;
    uint16_t i2 = 0;

    Triangle() = default;
    Triangle(uint16_t a, uint16_t b, uint16_t c) : i0(a), i1(b), i2(c) {}

    void Set(uint16_t a, uint16_t b, uint16_t c) {
        i0 = a;
        i1 = b;
        i2 = c;
    }

    // Turns the triangle, keeping its winding, so its smallest index comes first.
    void RotateSmallestFirst() {
        if (i1 < i0 && i1 < i2)
            Set(i1, i2, i0);
        else if (i2 < i0)
            Set(i2, i0, i1);
    }

    // Not normalised: its length is twice the triangle's area.
    void FaceNormal(const std::vector<Vector3>& points, Vector3& out) const {
        out = (points[i1] - points[i0]).Cross(points[i2] - points[i0]);
    }
};

// The triangles of a strip of `length` points (no more than it holds): even
// steps keep the winding, odd steps swap the last two corners, and a
// triangle with two equal corners is skipped (its step still counts).
template <class F> void ForEachStripTriangle(const std::vector<uint16_t>& points, size_t length, F&& each) {
    length = length < points.size() ? length : points.size();
    for (size_t j = 2; j < length; ++j) {
        const Triangle t = (j & 1) ? Triangle(points[j - 2], points[j], points[j - 1])
                                   : Triangle(points[j - 2], points[j - 1], points[j]);
        if (t.i0 != t.i1 && t.i1 != t.i2 && t.i0 != t.i2)
            each(t);
    }
}

// Turns every triangle inside out: the first and third corners trade places.
inline void ReverseWinding(std::vector<Triangle>& triangles) {
    for (Triangle& t : triangles)
        std::swap(t.i0, t.i2);
}

// Turns every triangle a strip draws inside out, adding or removing only
// degenerate steps. An odd strip is read backwards; any strip gains or loses
// a doubled first point, which flips the parity of every later step. The
// choice pairs strips up so that doing it twice gives the strip back, except
// for a strip at the length limit that ends on a doubled point: it cannot
// gain a point, is read backwards, and loses that point the second time.
inline void ReverseStripWinding(std::vector<uint16_t>& strip) {
    const size_t n = strip.size();
    if (n == 0)
        return;
    size_t run = 1;
    while (run < n && strip[run] == strip[0])
        ++run;
    // The same strip with its first point once: is it one read backwards?
    const size_t single = n - run + 1;
    const bool singleReads = single % 2 == 1 && !(single >= 2 && strip[n - 1] == strip[n - 2]);
    if (run == 1 && singleReads) {
        std::reverse(strip.begin(), strip.end());
        return;
    }
    if ((singleReads ? run - 2 : run - 1) % 2 == 1)
        strip.erase(strip.begin());
    else if (n < 0xFFFF)
        strip.insert(strip.begin(), strip[0]);
    else
        std::reverse(strip.begin(), strip.end()); // the longest strip is odd
}

struct CollisionFilter {
    uint8_t layer = 1;
    uint8_t flagsAndPartNumber = 0;
    uint16_t group = 0;
};

template <class T, size_t Bytes>
constexpr bool NiRecord = std::is_trivially_copyable_v<T> && sizeof(T) == Bytes;

static_assert(NiRecord<Vector2, 8>);
static_assert(NiRecord<Vector3, 12>);
static_assert(NiRecord<Vector4, 16>);
static_assert(NiRecord<Color3, 12>);
static_assert(NiRecord<Color4, 16>);
static_assert(NiRecord<Quaternion, 16>);
static_assert(NiRecord<QuaternionXYZW, 16>);
static_assert(NiRecord<Matrix3, 36>);
static_assert(NiRecord<Matrix4, 64>);
static_assert(NiRecord<QuaternionTransform, 32>);
static_assert(NiRecord<Triangle, 6>);
static_assert(NiRecord<CollisionFilter, 4>);

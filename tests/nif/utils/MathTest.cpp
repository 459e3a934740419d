/*
 * Tests the NiMath value types: defaults, vector normalisation, zero tests, angles, triangle index
 * rotation, face normals, colour equality, and 4x4 matrix products, transforms, rotation and
 * scaling. Matrices are built and compared through their flat operator[] in row-major order, with
 * elements 0 to 3 forming the first row and 3, 7 and 11 holding the translation. Most expectations
 * are exact EXPECT_EQ checks; a tolerance appears only where sines and cosines enter.
 */
#include "NiMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = std::numbers::pi_v<float>;
const float kHalfPi = std::numbers::pi_v<float> / 2;

// A tol of 0 demands exact equality; otherwise each component must lie within tol.
void ExpectVec(const Vector3& v, float x, float y, float z, float tol = 0.0f) {
    if (tol == 0.0f) {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
    } else {
        EXPECT_NEAR(v.x, x, tol);
        EXPECT_NEAR(v.y, y, tol);
        EXPECT_NEAR(v.z, z, tol);
    }
}

// Sets m[0], m[1] and onward in order; elements past the list keep their default identity values.
Matrix4 FromElements(std::initializer_list<float> e) {
    Matrix4 m;
    int i = 0;
    for (float f : e)
        m[i++] = f;
    return m;
}

// Compares only as many elements as e supplies, starting from element 0.
void ExpectMatrix(const Matrix4& m, std::initializer_list<float> e, float tol = 0.0f) {
    int i = 0;
    for (float f : e) {
        if (tol == 0.0f)
            EXPECT_EQ(m[i], f) << "element " << i;
        else
            EXPECT_NEAR(m[i], f, tol) << "element " << i;
        ++i;
    }
}

TEST(NiMath, DefaultsMatchTheFileFormat) {
    ExpectVec(Vector3(), 0, 0, 0);
    const Quaternion q;
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);
    const QuaternionXYZW h;
    EXPECT_EQ(h.w, 1.0f);
    EXPECT_EQ(h.x + h.y + h.z, 0.0f);
    const CollisionFilter cf;
    EXPECT_EQ(cf.layer, 1);
    EXPECT_EQ(MatTransform().scale, 1.0f);
    EXPECT_EQ(QuaternionTransform().scale, 1.0f);
    ExpectMatrix(Matrix4(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix3 r;
    ExpectVec(r[0], 1, 0, 0);
    ExpectVec(r[1], 0, 1, 0);
    ExpectVec(r[2], 0, 0, 1);
}

TEST(NiMath, Normalize) {
    struct Case {
        Vector3 in, out;
    };
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{3, 0, 4}, {0.6f, 0, 0.8f}}, Case{{0, -2, 0}, {0, -1, 0}},
                          // The squared length underflows in single precision: left as it is.
                          Case{{0, 0, 1e-30f}, {0, 0, 1e-30f}}}) {
        Vector3 v = c.in;
        // Normalize returns a reference to the same vector, and a zero vector is left as zero.
        EXPECT_EQ(&v.Normalize(), &v);
        ExpectVec(v, c.out.x, c.out.y, c.out.z);
    }
}

TEST(NiMath, IsZeroExactAndTolerant) {
    const float justAbove = std::nextafter(0.0001f, 1.0f);
    struct Case {
        Vector3 v;
        bool exact, tolerant;
    };
    // Tolerant mode accepts a component up to the float 0.0001 and rejects the next float up; NaN
    // fails in both modes.
    for (const Case& c : {Case{{0, 0, 0}, true, true}, Case{{0, -0.0f, 0}, true, true},
                          Case{{0.0002f, 0, 0}, false, false}, Case{{0.00009f, -0.00009f, 0}, false, true},
                          // The float nearest to 0.0001 lies just below the double 0.0001.
                          Case{{0.0001f, 0, 0}, false, true}, Case{{0, 0, -0.0001f}, false, true},
                          Case{{0, justAbove, 0}, false, false}, Case{{1e-30f, 0, 0}, false, true},
                          Case{{0, 0, 0.5f}, false, false}, Case{{kNaN, 0, 0}, false, false},
                          Case{{0, 0, kNaN}, false, false}}) {
        EXPECT_EQ(c.v.IsZero(false), c.exact) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(c.v.IsZero(true), c.tolerant) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(NiMath, AngleTo) {
    // A direction whose normalised dot product with itself rounds above 1.
    const Vector3 r(1, 4, 1);
    Vector3 n = r;
    n.Normalize();
    // acos of a value above 1 is NaN, so the expected 0 and 3.141592 below show that AngleTo does
    // not pass such a cosine on unchanged.
    ASSERT_GT(double(n.Dot(n)), 1.0);
    ASSERT_LT(double(n.Dot(n * -1.0f)), -1.0);

    struct Case {
        Vector3 a, b;
        float angle;
    };
    // A zero vector on either side gives 1.570796 rather than NaN.
    for (const Case& c : {Case{{1, 0, 0}, {-2, 0, 0}, std::acos(-1.0f)}, Case{{1, 0, 0}, {0, 5, 0}, 1.570796f},
                          Case{{1, 0, 0}, {2, 0, 0}, 0.0f}, Case{{0, 0, 0}, {1, 0, 0}, 1.570796f},
                          Case{{1, 0, 0}, {0, 0, 0}, 1.570796f}, Case{r, r, 0.0f}, Case{r, r * -1.0f, 3.141592f},
                          Case{{1, 0, 0}, {1, 1, 0}, std::acos(std::sqrt(0.5f))}}) {
        EXPECT_EQ(c.a.AngleTo(c.b), c.angle) << c.a.x << "," << c.a.y << "," << c.a.z << " to " << c.b.x << ","
                                             << c.b.y << "," << c.b.z;
    }
    // The literal constants, not the floats nearest to pi and pi/2.
    EXPECT_NE(3.141592f, kPi);
    EXPECT_NE(1.570796f, kHalfPi);
}

TEST(NiMath, RotateSmallestFirstKeepsWinding) {
    struct Case {
        Triangle in, out;
    };
    // Every output is a cyclic rotation of its input, so the winding is kept. The tie cases fix
    // which of two equal smallest indices leads, and 65535 must sort above 0.
    for (const Case& c : {Case{{3, 1, 2}, {1, 2, 3}}, Case{{2, 3, 1}, {1, 2, 3}}, Case{{1, 2, 3}, {1, 2, 3}},
                          Case{{5, 5, 7}, {5, 5, 7}}, Case{{7, 5, 5}, {5, 7, 5}}, Case{{5, 7, 5}, {5, 7, 5}},
                          Case{{7, 7, 5}, {5, 7, 7}}, Case{{4, 4, 4}, {4, 4, 4}},
                          Case{{65535, 0, 1}, {0, 1, 65535}}, Case{{1, 65535, 0}, {0, 1, 65535}}}) {
        Triangle t = c.in;
        t.RotateSmallestFirst();
        EXPECT_EQ(t.i0, c.out.i0) << c.in.i0 << " " << c.in.i1 << " " << c.in.i2;
        EXPECT_EQ(t.i1, c.out.i1) << c.in.i0 << " " << c.in.i1 << " " << c.in.i2;
        EXPECT_EQ(t.i2, c.out.i2) << c.in.i0 << " " << c.in.i1 << " " << c.in.i2;
    }
}

TEST(NiMath, FaceNormalIsUnnormalisedCross) {
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 5}, {2, 0, 0}, {0, 3, 0}};
    struct Case {
        Triangle t;
        Vector3 n;
    };
    // The normal is (p1-p0)×(p2-p0) without normalising: for {0,4,5}, (2,0,0)×(0,3,0) = (0,0,6).
    for (const Case& c : {Case{{0, 1, 2}, {0, 0, 1}}, Case{{0, 2, 1}, {0, 0, -1}}, Case{{0, 4, 5}, {0, 0, 6}},
                          Case{{1, 3, 2}, {-5, -5, 1}}}) {
        // out starts at 9s, so a call that left it untouched would fail.
        Vector3 out(9, 9, 9);
        c.t.FaceNormal(p, out);
        ExpectVec(out, c.n.x, c.n.y, c.n.z);
    }
}

TEST(NiMath, Color4EqualityIsFloatEquality) {
    const Color4 white(1, 1, 1, 1);
    EXPECT_TRUE(white == Color4(1, 1, 1, 1));
    EXPECT_FALSE(white != Color4(1, 1, 1, 1));
    // -0.0 equals 0.0 under float comparison, so these colours compare equal.
    EXPECT_TRUE(Color4(0, 0, 0, 0) == Color4(-0.0f, 0, -0.0f, 0));
    for (int i = 0; i < 4; ++i) {
        Color4 c = white;
        float* parts[] = {&c.r, &c.g, &c.b, &c.a};
        *parts[i] = 0.5f;
        EXPECT_FALSE(c == white) << i;
        EXPECT_TRUE(c != white) << i;
        *parts[i] = kNaN;
        // A NaN part makes a colour unequal even to itself, and != reports true.
        EXPECT_FALSE(c == c) << i;
        EXPECT_TRUE(c != c) << i;
    }
}

TEST(NiMath, Matrix4RowsAndProduct) {
    const Matrix4 a = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4 b = FromElements({0, 1, 0, 2, 1, 0, 0, -1, 0, 0, 2, 3, 0, 0, 0, 1});
    // Row times column: element 3 of a*b is 1·2 + 2·(-1) + 3·3 + 4·1 = 13.
    ExpectMatrix(a * b, {2, 1, 6, 13, 6, 5, 14, 33, 10, 9, 22, 53, 14, 13, 30, 73});
    ExpectMatrix(a * a, {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600});
    ExpectMatrix(Matrix4() * a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

    Vector3 row;
    a.GetRow(2, row);
    ExpectVec(row, 9, 10, 11);
    Matrix4 s = a;
    // SetRow overwrites only the first three elements of row 1; element 7 keeps its 8.
    s.SetRow(1, {-1, -2, -3});
    ExpectMatrix(s, {1, 2, 3, 4, -1, -2, -3, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

TEST(NiMath, Matrix4TransformsPointsAffinely) {
    // Row 3 is ignored: no division by a fourth coordinate.
    const Matrix4 m = FromElements({0, 1, 0, 2, 1, 0, 0, -1, 0, 0, 2, 3, 7, 7, 7, 7});
    // (1,2,3) gives x = 2+2 = 4, y = 1-1 = 0, z = 6+3 = 9.
    ExpectVec(m * Vector3(1, 2, 3), 4, 0, 9);
    ExpectVec(m * Vector3(0, 0, 0), 2, -1, 3);
}

TEST(NiMath, Matrix4RotateMultipliesFromTheLeft) {
    Matrix4 m;
    m.Rotate(kHalfPi, {0, 0, 1});
    // A quarter turn about z maps x onto y; the tolerance absorbs cos(pi/2) not being exactly 0 in
    // float.
    ExpectVec(m * Vector3(1, 0, 0), 0, 1, 0, 1e-6f);

    // R × T: the translation is rotated too.
    Matrix4 t;
    // Element 3 is the x translation, so t starts as a shift of 1 along x.
    t[3] = 1;
    t.Rotate(kHalfPi, {0, 0, 1});
    ExpectVec(t * Vector3(0, 0, 0), 0, 1, 0, 1e-6f);

    // The axis is used as given, not normalised.
    Matrix4 u;
    u.Rotate(kHalfPi, {0, 0, 2});
    // With axis (0,0,2), the sine terms scale with the axis length and the axis-product term with
    // its square, giving ±2 off the diagonal and 4 at element 10.
    ExpectMatrix(u, {0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, 1e-6f);

    // Against Rodrigues' formula for unit axes.
    struct Case {
        float angle;
        Vector3 axis;
    };
    const float k = 1.0f / std::sqrt(3.0f);
    for (const Case& c : {Case{0.3f, {1, 0, 0}}, Case{-1.2f, {0, 1, 0}}, Case{2.5f, {k, k, k}},
                          Case{4.0f, {0.6f, 0, -0.8f}}}) {
        Matrix4 r;
        r.Rotate(c.angle, c.axis);
        const Vector3 p(0.5f, -2, 3);
        // Rodrigues: p·cos + (k×p)·sin + k·(k·p)·(1-cos), evaluated in float.
        const Vector3 expect = p * std::cos(c.angle) + c.axis.Cross(p) * std::sin(c.angle) +
                               c.axis * (c.axis.Dot(p) * (1 - std::cos(c.angle)));
        ExpectVec(r * p, expect.x, expect.y, expect.z, 1e-5f);
        // Starting from identity, the result has no translation and a last row of 0,0,0,1.
        ExpectMatrix(r, {r[0], r[1], r[2], 0, r[4], r[5], r[6], 0, r[8], r[9], r[10], 0, 0, 0, 0, 1});
    }
}

TEST(NiMath, Matrix4ScaleScalesWholeRows) {
    Matrix4 t;
    t[3] = t[7] = t[11] = 1;
    t.Scale(2, 3, 4);
    // Scale multiplies each whole row, including the translation column, so (1,1,1) becomes
    // (2,3,4).
    ExpectVec(t * Vector3(0, 0, 0), 2, 3, 4);

    Matrix4 m = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    m.Scale(2, 3, 4);
    // Row 3 is not scaled.
    ExpectMatrix(m, {2, 4, 6, 8, 15, 18, 21, 24, 36, 40, 44, 48, 13, 14, 15, 16});
}

TEST(NiMath, MatTransformToMatrix) {
    MatTransform x;
    x.translation = {7, 8, 9};
    x.rotation[0] = {1, 2, 3};
    x.rotation[1] = {4, 5, 6};
    x.rotation[2] = {-1, -2, -3};
    // The rotation rows fill the upper 3x3 and the translation fills the fourth column.
    ExpectMatrix(x.ToMatrix(), {1, 2, 3, 7, 4, 5, 6, 8, -1, -2, -3, 9, 0, 0, 0, 1});
    // The scale multiplies only the diagonal.
    x.scale = 2;
    ExpectMatrix(x.ToMatrix(), {2, 2, 3, 7, 4, 10, 6, 8, -1, -2, -6, 9, 0, 0, 0, 1});
}

} // namespace

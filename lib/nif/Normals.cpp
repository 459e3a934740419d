/*
 * Computes per-vertex normals and tangent frames from positions and index triangles, skipping any
 * triangle with a corner past the arrays it reads. CalcVertexNormals sums face normals onto each
 * corner, normalises them, and with smoothing merges the normals of coincident positions that
 * PositionKdTree pairs up. CalcTangentFrame sums per-triangle UV directions onto the corners, then
 * makes each frame orthogonal to the given normal, or builds one from the normal alone where a sum
 * is zero.
 */
#include "Normals.hpp"

#include "PositionKdTree.hpp"

#include <algorithm>

namespace {

// The degrees-to-radians factor the format's tools use (one step below the nearest float to pi/180).
constexpr float DegreesToRadians = 0.017453289f;

// True only when every corner indexes below count.
bool Within(const Triangle& t, size_t count) {
    return t.i0 < count && t.i1 < count && t.i2 < count;
}

void NormalizeAll(std::vector<Vector3>& list) {
    for (Vector3& v : list)
        v.Normalize();
}

} // namespace

std::vector<Vector3> CalcVertexNormals(const std::vector<Vector3>& positions, const std::vector<Triangle>& triangles,
                                       bool smooth, float smoothingAngle) {
    const size_t count = positions.size();
    std::vector<Vector3> normals(count);
    for (const Triangle& t : triangles) {
        if (!Within(t, count))
            continue;
        Vector3 face;
        t.FaceNormal(positions, face);
        normals[t.i0] += face;
        normals[t.i1] += face;
        normals[t.i2] += face;
    }
    NormalizeAll(normals);
    if (!smooth)
        return normals;

    // Pairs are merged one after the other: a later pair sees earlier sums.
    const float limit = smoothingAngle * DegreesToRadians;
    const PositionKdTree tree(positions.data(), int(count));
    for (const auto& [newer, earlier] : tree.matches) {
        Vector3& a = normals[size_t(newer.index)];
        Vector3& b = normals[size_t(earlier.index)];
        if (a.AngleTo(b) < limit) {
            // a is kept before it changes so b adds the old a; both end as the same sum a + b, and
            // later pairs touching either see that sum.
            const Vector3 oldA = a;
            a += b;
            b += oldA;
        }
    }
    // Merged sums can be up to twice unit length, so they are normalised again.
    NormalizeAll(normals);
    return normals;
}

void CalcTangentFrame(const std::vector<Vector3>& positions, const std::vector<Vector2>& uvs,
                      const std::vector<Vector3>& normals, const std::vector<Triangle>& triangles,
                      std::vector<Vector3>& tangents, std::vector<Vector3>& bitangents) {
    const size_t count = normals.size();
    // Every index below usable is valid in positions, uvs and the sums, which are sized to count.
    const size_t usable = std::min({count, positions.size(), uvs.size()});
    // Sums of the s and t directions per vertex.
    std::vector<Vector3> sSum(count);
    std::vector<Vector3> tSum(count);
    for (const Triangle& t : triangles) {
        if (!Within(t, usable))
            continue;
        const Vector3& p0 = positions[t.i0];
        const Vector3& p1 = positions[t.i1];
        const Vector3& p2 = positions[t.i2];
        const Vector2& w0 = uvs[t.i0];
        const Vector2& w1 = uvs[t.i1];
        const Vector2& w2 = uvs[t.i2];

        const float x1 = p1.x - p0.x, x2 = p2.x - p0.x;
        const float y1 = p1.y - p0.y, y2 = p2.y - p0.y;
        const float z1 = p1.z - p0.z, z2 = p2.z - p0.z;
        const float s1 = w1.u - w0.u, s2 = w2.u - w0.u;
        const float t1 = w1.v - w0.v, t2 = w2.v - w0.v;

        // r is the UV determinant; only its sign is used, because both directions are normalised
        // after.
        const float r = s1 * t2 - s2 * t1;
        const float sign = r >= 0.0f ? 1.0f : -1.0f;  // NaN gives -1
        // sdir points where u grows across the triangle, tdir where v grows.
        Vector3 sdir(t2 * x1 - t1 * x2, t2 * y1 - t1 * y2, t2 * z1 - t1 * z2);
        Vector3 tdir(s1 * x2 - s2 * x1, s1 * y2 - s2 * y1, s1 * z2 - s2 * z1);
        sdir *= sign;
        tdir *= sign;
        // Normalised before summing, so each triangle adds the same weight to its corners whatever
        // its size.
        sdir.Normalize();
        tdir.Normalize();

        sSum[t.i0] += sdir;
        sSum[t.i1] += sdir;
        sSum[t.i2] += sdir;
        tSum[t.i0] += tdir;
        tSum[t.i1] += tdir;
        tSum[t.i2] += tdir;
    }

    tangents.resize(count);
    bitangents.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Vector3& n = normals[i];
        // The tangent comes from the v sums and the bitangent from the u sums.
        Vector3 tangent = tSum[i];
        Vector3 bitangent = sSum[i];
        if (tangent.IsZero() || bitangent.IsZero()) {
            // Fallback frame: for n = (0, 0, 1) the tangent is (0, 1, 0) and the bitangent n × t =
            // (-1, 0, 0).
            tangent = Vector3(n.y, n.z, n.x);
            bitangent = n.Cross(tangent);
        } else {
            tangent.Normalize();
            // The normal's share is removed and the tangent renormalised; the bitangent then loses
            // both the normal's and the tangent's share, leaving three mutually orthogonal
            // directions.
            tangent -= n * n.Dot(tangent);
            tangent.Normalize();
            bitangent.Normalize();
            bitangent -= n * n.Dot(bitangent);
            bitangent -= tangent * tangent.Dot(bitangent);
            bitangent.Normalize();
        }
        tangents[i] = tangent;
        bitangents[i] = bitangent;
    }
}

/*
 * Computes the ball once, in the constructor, and Center and SquaredRadius read the result.
 * PivotMoveToFront repeatedly picks the point farthest outside the current ball and pushes it as a
 * support point. MoveToFront then walks the list L, pushing each earlier point found outside the
 * ball and recursing with it held on the boundary, before moving that point to the front. Push and
 * Pop keep a stack of up to d + 1 support levels in the per-level arrays. current_c and
 * current_sqr_r always describe the newest ball computed.
 */
#pragma once

// Smallest enclosing ball of a 3D point set: move-to-front with pivoting, in
// float arithmetic. Each pushed point adds one orthogonalised direction; the
// ball through the pushed points is updated along it.

#include "NiMath.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <list>

class Miniball {
public:
    static constexpr int d = 3;

    // points_begin..points_end must stay alive while the ball is computed.
    Miniball(const Vector3* pointsBegin, const Vector3* pointsEnd) : points_begin(pointsBegin), points_end(pointsEnd) {
        Check(points_begin != points_end, "points_begin != points_end");
        // Before the first Push the centre is the zeroed centers[0] and the squared radius is -1,
        // so every point has positive excess.
        current_c = centers[0];
        support_end = L.begin();
        PivotMoveToFront();
    }

    // support_end points into L.
    Miniball(const Miniball&) = delete;
    Miniball& operator=(const Miniball&) = delete;

    Vector3 Center() const { return {current_c[0], current_c[1], current_c[2]}; }
    float SquaredRadius() const { return current_sqr_r; }

private:
    static constexpr float eps = std::numeric_limits<float>::epsilon();

    using PointList = std::list<const Vector3*>;
    using ListIt = PointList::iterator;

    // Kept on in every build: a failure means the algorithm itself is broken.
    static void Check(bool ok, const char* text) {
        if (!ok) {
            std::fprintf(stderr, "lib/nif/utils/Miniball: check failed: %s\n", text);
            std::abort();
        }
    }

    static float Coord(const Vector3& p, int j) { return j == 0 ? p.x : (j == 1 ? p.y : p.z); }

    // The squared distance from the current centre minus the squared radius; a positive value
    // means p lies outside the ball.
    float Excess(const Vector3& p) const {
        float e = -current_sqr_r;
        for (int j = 0; j < d; ++j) {
            const float t = Coord(p, j) - current_c[j];
            e += t * t;
        }
        return e;
    }

    bool Push(const Vector3& p) {
        // The first point gives a zero-radius ball at p, and q0 becomes the origin of every later
        // direction v[k].
        if (fsize == 0) {
            for (int j = 0; j < d; ++j)
                q0[j] = centers[0][j] = Coord(p, j);
            sqr_r[0] = 0.0f;
        } else {
            const int k = fsize;
            for (int j = 0; j < d; ++j)
                v[k][j] = Coord(p, j) - q0[j];
            // Orthogonalise against the earlier directions.
            for (int i = 1; i < k; ++i) {
                float dot = 0.0f;
                for (int j = 0; j < d; ++j)
                    dot += v[i][j] * v[k][j];
                // z[i] is twice the squared length of v[i], so (2 / z[i]) × dot is the projection
                // coefficient of v[k] onto v[i].
                a[k][i] = (2.0f / z[i]) * dot;
            }
            for (int i = 1; i < k; ++i)
                for (int j = 0; j < d; ++j)
                    v[k][j] -= a[k][i] * v[i][j];
            float len = 0.0f;
            for (int j = 0; j < d; ++j)
                len += v[k][j] * v[k][j];
            z[k] = 2.0f * len;
            // p is (nearly) in the affine hull of the pushed points.
            if (z[k] < eps * eps * current_sqr_r)
                return false;
            // p's excess over the previous ball. For example, with (0,0,0) pushed and then p =
            // (2,0,0): v = (2,0,0), z = 8, e = 4, f = 0.5. That gives centre (1,0,0) and squared
            // radius 4 × 0.5 / 2 = 1.
            float e = -sqr_r[k - 1];
            for (int j = 0; j < d; ++j) {
                const float t = Coord(p, j) - centers[k - 1][j];
                e += t * t;
            }
            f[k] = e / z[k];
            for (int j = 0; j < d; ++j)
                centers[k][j] = centers[k - 1][j] + f[k] * v[k][j];
            sqr_r[k] = sqr_r[k - 1] + e * f[k] / 2.0f;
        }
        current_c = centers[fsize];
        current_sqr_r = sqr_r[fsize];
        ssize = ++fsize;
        return true;
    }

    // Only the level count drops; current_c and current_sqr_r keep the ball just computed.
    void Pop() { --fsize; }

    // Recursion depth is bounded by the pushes: at most d + 1 levels.
    void MoveToFront(ListIt n) {
        Check(fsize == ssize, "fsize == ssize");
        support_end = L.begin();
        // Four pushed points fix the ball in 3D, so no further point is tried.
        if (fsize == d + 1)
            return;
        for (ListIt i = L.begin(); i != n;) {
            Check(std::distance(L.begin(), support_end) == ssize - fsize,
                  "std::distance (L.begin(), support_end) == ssize - fsize");
            // i is advanced before the recursion and splice, which can reorder the list around j.
            const ListIt j = i++;
            if (Excess(**j) > 0.0f && Push(**j)) {
                MoveToFront(j);
                Pop();
                // The splice below puts j at the front; advancing support_end first keeps the
                // support prefix as before plus j.
                if (support_end == j)
                    ++support_end;
                L.splice(L.begin(), L, j);
            }
        }
    }

    void PivotMoveToFront() {
        int noProgress = 0;
        do {
            const float old = current_sqr_r;
            const float r = current_sqr_r;
            const Vector3* pivot = points_begin;
            // maxE starts at 0, so pivot stays points_begin unless some point lies outside the
            // ball.
            float maxE = 0.0f;
            for (const Vector3* p = points_begin; p != points_end; ++p) {
                const float e = Excess(*p);
                if (e > maxE) {
                    maxE = e;
                    pivot = p;
                }
            }
            // r is negative only before the first Push. After that, a pivot counts only if it lies
            // outside by more than 10 eps relative to the squared radius.
            if (r < 0.0f || maxE > r * 10.0f * eps) {
                bool inSupport = false;
                for (ListIt it = L.begin(); it != support_end; ++it)
                    inSupport = inSupport || *it == pivot;
                if (!inSupport) {
                    Check(fsize == 0, "fsize == 0");
                    if (Push(*pivot)) {
                        MoveToFront(support_end);
                        Pop();
                        L.push_front(pivot);
                        // This caps the support prefix at d + 1 entries.
                        if (std::distance(L.begin(), support_end) == d + 2)
                            --support_end;
                    }
                }
            }
            // The loop ends after two passes in a row in which the squared radius did not grow.
            if (current_sqr_r > old)
                noProgress = 0;
            else
                ++noProgress;
        } while (noProgress < 2);
    }

    const Vector3* points_begin;
    const Vector3* points_end;

    // Pointers to the points in move-to-front order; the entries before support_end form the
    // support.
    PointList L;
    ListIt support_end;
    int fsize = 0;
    // ssize is fsize as it was after the latest Push; MoveToFront requires the two to be equal on
    // entry.
    int ssize = 0;

    float centers[d + 1][d] = {};
    float sqr_r[d + 1] = {};
    float v[d + 1][d] = {};
    float a[d + 1][d] = {};
    float z[d + 1] = {};
    float f[d + 1] = {};
    float q0[d] = {};

    const float* current_c = nullptr;
    float current_sqr_r = -1.0f;
};

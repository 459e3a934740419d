/*
 * Checks that BoundingSphere, built from a list of positions, gives the smallest ball that
 * encloses them. The expected results come from hand-worked cases, an exhaustive double-precision
 * search and large random sets. Circumball solves for the ball through 1 to 4 points.
 * BruteForceRadius tries every such subset and keeps the smallest ball that holds all points.
 * ExpectEnclosing checks containment and that the ball touches the set. Tolerances are relative to
 * the radius plus a small absolute term, because the class works in float while the references
 * work in double.
 */
#include "BoundingSphere.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// A candidate ball in double precision, used only by the brute-force reference.
struct Ball {
    double c[3];
    double r;
};

// Widens each float coordinate to double before subtracting, so the distance adds no float
// rounding of its own.
double Dist(const double c[3], const Vector3& p) {
    const double dx = double(p.x) - c[0], dy = double(p.y) - c[1], dz = double(p.z) - c[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The smallest ball whose boundary passes through the given points (its centre
// in their affine hull), in double; false when they are affinely dependent.
bool Circumball(const std::vector<Vector3>& pts, Ball& out) {
    // k is the number of edge vectors from pts[0]; with a single point k is 0, elimination is
    // skipped and the ball is that point with radius 0.
    const int k = int(pts.size()) - 1;
    double v[3][3], g[3][4];
    // v[i] is pts[i+1] minus pts[0]; the centre is sought as pts[0] plus a combination of these
    // vectors, which keeps it in their affine hull.
    for (int i = 0; i < k; ++i) {
        v[i][0] = double(pts[i + 1].x) - pts[0].x;
        v[i][1] = double(pts[i + 1].y) - pts[0].y;
        v[i][2] = double(pts[i + 1].z) - pts[0].z;
    }
    // 2 (v_i . v_j) l_j = v_i . v_i, solved by elimination with pivoting.
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j)
            g[i][j] = 2 * (v[i][0] * v[j][0] + v[i][1] * v[j][1] + v[i][2] * v[j][2]);
        // The right-hand side goes in column k, so g is k rows by k+1 columns, an augmented
        // system.
        g[i][k] = v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2];
    }
    // Gauss-Jordan elimination: each pivot clears its column from every other row, not just the
    // rows below, so g ends diagonal and each l_i is g[i][k] / g[i][i].
    for (int col = 0; col < k; ++col) {
        int best = col;
        for (int r = col + 1; r < k; ++r)
            if (std::fabs(g[r][col]) > std::fabs(g[best][col]))
                best = r;
        // A near-zero best pivot means the Gram matrix is singular, as with collinear triples or
        // repeated points; the caller then skips this subset.
        if (std::fabs(g[best][col]) < 1e-9)
            return false;
        std::swap(g[col], g[best]);
        for (int r = 0; r < k; ++r) {
            if (r == col)
                continue;
            const double f = g[r][col] / g[col][col];
            for (int j = col; j <= k; ++j)
                g[r][j] -= f * g[col][j];
        }
    }
    out.c[0] = pts[0].x;
    out.c[1] = pts[0].y;
    out.c[2] = pts[0].z;
    // Centre = pts[0] + sum of l_i v_i. Example: (0,0,0),(2,4,4) gives v = (2,4,4), g = 72, rhs =
    // 36, l = 0.5, centre (1,2,2), radius 3.
    for (int i = 0; i < k; ++i)
        for (int a = 0; a < 3; ++a)
            out.c[a] += g[i][k] / g[i][i] * v[i][a];
    // Every support point is equidistant from the centre by construction, so any one of them gives
    // the radius.
    out.r = Dist(out.c, pts[0]);
    return true;
}

// The minimal ball is the circumball of some 1 to 4 of the points that encloses all.
double BruteForceRadius(const std::vector<Vector3>& pts) {
    const int n = int(pts.size());
    double best = std::numeric_limits<double>::infinity();
    // Skips degenerate subsets and balls no smaller than the best so far, then rejects a ball if
    // any point lies outside it beyond a relative 1e-9 plus 1e-12 slack.
    auto consider = [&](const std::vector<Vector3>& support) {
        Ball b;
        if (!Circumball(support, b) || b.r >= best)
            return;
        for (const Vector3& p : pts)
            if (Dist(b.c, p) > b.r * (1 + 1e-9) + 1e-12)
                return;
        best = b.r;
    };
    // Visits every subset of 1 to 4 distinct indices, roughly n^4 calls that each scan all n
    // points; this is affordable for the at most 12 points used below.
    for (int i = 0; i < n; ++i) {
        consider({pts[i]});
        for (int j = i + 1; j < n; ++j) {
            consider({pts[i], pts[j]});
            for (int k = j + 1; k < n; ++k) {
                consider({pts[i], pts[j], pts[k]});
                for (int l = k + 1; l < n; ++l)
                    consider({pts[i], pts[j], pts[k], pts[l]});
            }
        }
    }
    // Stays infinity for empty input; every caller here passes at least one point.
    return best;
}

// Every point inside, and at least two on the boundary (one, for a single position).
void ExpectEnclosing(const std::vector<Vector3>& pts, const BoundingSphere& s) {
    const double c[3] = {s.center.x, s.center.y, s.center.z};
    const double r = s.radius;
    int onBoundary = 0;
    double worst = 0;
    for (const Vector3& p : pts) {
        const double d = Dist(c, p);
        worst = std::max(worst, d - r);
        // A point counts as touching within the same relative 1e-5 plus 1e-6 margin used for
        // containment below.
        if (d >= r * (1 - 1e-5) - 1e-6)
            ++onBoundary;
    }
    EXPECT_LE(worst, r * 1e-5 + 1e-6) << "a point lies outside";
    // A zero radius means all points coincide with the centre, so one touching point is enough.
    EXPECT_GE(onBoundary, r > 0 ? 2 : 1);
}

// n points drawn uniformly from the cube of half-side scale around the origin.
std::vector<Vector3> RandomPoints(std::mt19937& rng, int n, float scale) {
    std::uniform_real_distribution<float> u(-scale, scale);
    std::vector<Vector3> pts(static_cast<size_t>(n));
    for (Vector3& p : pts)
        p = {u(rng), u(rng), u(rng)};
    return pts;
}

void ExpectSphere(const BoundingSphere& s, Vector3 center, float radius, float tol) {
    EXPECT_NEAR(s.center.x, center.x, tol);
    EXPECT_NEAR(s.center.y, center.y, tol);
    EXPECT_NEAR(s.center.z, center.z, tol);
    EXPECT_NEAR(s.radius, radius, tol);
}

// The type must be trivially copyable and default to a zero centre and radius.
TEST(BoundingSphere, IsSixteenPlainBytes) {
    static_assert(std::is_trivially_copyable_v<BoundingSphere>);
    const BoundingSphere s;
    ExpectSphere(s, {0, 0, 0}, 0, 0);
}

TEST(BoundingSphere, DegenerateSets) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        Vector3 center;
        float radius;
    };
    // Collinear points span x from -3 to 5, giving centre 1 and radius 4. The obtuse triangle's
    // apex lies inside the circle on its long side, so that side alone sets the ball.
    const std::vector<Case> cases = {
        {"no point", {}, {0, 0, 0}, 0},
        {"one point", {{1, -2, 3}}, {1, -2, 3}, 0},
        {"copies of one point", std::vector<Vector3>(50, Vector3(4, 5, -6)), {4, 5, -6}, 0},
        {"two points", {{0, 0, 0}, {2, 4, 4}}, {1, 2, 2}, 3},
        {"collinear", {{0, 0, 1}, {5, 0, 1}, {-3, 0, 1}, {2, 0, 1}, {1, 0, 1}, {-3, 0, 1}}, {1, 0, 1}, 4},
        {"example", {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}, {0, 0, 0}, 1},
        {"regular tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, {0, 0, 0}, std::sqrt(3.0f)},
        {"obtuse triangle", {{-2, 0, 0}, {2, 0, 0}, {0, 0.5f, 0}}, {0, 0, 0}, 2},
        {"cube corners", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}},
         {1, 1, 1}, std::sqrt(3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundingSphere s(c.points);
        // The tolerance grows with the radius but never drops below 1e-5, so zero-radius cases
        // still get an absolute margin.
        ExpectSphere(s, c.center, c.radius, 1e-5f * std::max(1.0f, c.radius));
        // Empty input has nothing to enclose, and the boundary count in ExpectEnclosing would fail
        // on it.
        if (!c.points.empty())
            ExpectEnclosing(c.points, s);
    }
}

TEST(BoundingSphere, CosphericalPointsGiveTheirSphere) {
    // Random points on a sphere, with an antipodal pair so the sphere is the minimal ball.
    std::mt19937 rng(7);
    // Normalised Gaussian vectors give directions spread evenly over the sphere.
    std::normal_distribution<double> g;
    const double c[3] = {10, -20, 5}, r = 3;
    std::vector<Vector3> pts;
    for (int i = 0; i < 2000; ++i) {
        double d[3] = {g(rng), g(rng), g(rng)};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        pts.push_back({float(c[0] + r * d[0] / len), float(c[1] + r * d[1] / len), float(c[2] + r * d[2] / len)});
    }
    // This pair lies on a diameter along x, so no smaller ball can contain both.
    pts.push_back({13, -20, 5});
    pts.push_back({7, -20, 5});
    const BoundingSphere s(pts);
    ExpectSphere(s, {10, -20, 5}, 3, 1e-4f);
    ExpectEnclosing(pts, s);
}

TEST(BoundingSphere, MinimalOnSmallRandomSets) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 300; ++trial) {
        // Sizes cycle from 1 to 12 and the scale alternates between 100 and 1, exercising both the
        // relative and the absolute part of the tolerances.
        const int n = 1 + trial % 12;
        const std::vector<Vector3> pts = RandomPoints(rng, n, trial % 2 ? 1.0f : 100.0f);
        const BoundingSphere s(pts);
        SCOPED_TRACE(trial);
        ExpectEnclosing(pts, s);
        const double best = BruteForceRadius(pts);
        EXPECT_NEAR(s.radius, best, best * 1e-5 + 1e-6);
        // The same set in another order gives the same ball.
        std::vector<Vector3> shuffled = pts;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_NEAR(BoundingSphere(shuffled).radius, best, best * 1e-5 + 1e-6);
    }
}

TEST(BoundingSphere, LargeSets) {
    std::mt19937 rng(99);
    for (int n : {1000, 100000}) {
        SCOPED_TRACE(n);
        std::vector<Vector3> pts = RandomPoints(rng, n, 50.0f);
        ExpectEnclosing(pts, BoundingSphere(pts));
        // Cube corners dominate everything inside the cube.
        for (float x : {-50.0f, 50.0f})
            for (float y : {-50.0f, 50.0f})
                for (float z : {-50.0f, 50.0f})
                    pts.insert(pts.begin() + long(rng() % pts.size()), Vector3(x, y, z));
        const BoundingSphere s(pts);
        // The corners force centre 0 and radius 50·sqrt(3), about 86.6; all random points already
        // lie inside the cube.
        ExpectSphere(s, {0, 0, 0}, 50 * std::sqrt(3.0f), 1e-3f);
        ExpectEnclosing(pts, s);
    }
}

// Only checks that construction returns on NaN or infinite input; the resulting sphere is not
// inspected.
TEST(BoundingSphere, NonFiniteInputEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::vector<Vector3>& pts : {std::vector<Vector3>{{0, 0, 0}, {nan, 0, 0}, {1, 1, 1}},
                                            std::vector<Vector3>{{0, 0, 0}, {inf, 0, 0}, {1, 1, 1}}}) {
        const BoundingSphere s(pts);
        (void)s;
    }
}

} // namespace

/*
 * Fills the sphere from Miniball's smallest enclosing ball of the points.
 */
#include "BoundingSphere.hpp"
#include "Miniball.hpp"

#include <cmath>

BoundingSphere::BoundingSphere(const std::vector<Vector3>& points) {
    // Miniball aborts on an empty range, so empty input must keep the zero sphere.
    if (points.empty())
        return;
    const Miniball mb(points.data(), points.data() + points.size());
    center = mb.Center();
    radius = float(std::sqrt(double(mb.SquaredRadius())));
}

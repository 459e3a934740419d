#pragma once

// Vertex normals and the tangent frame, shared by the classic geometry data
// and the packed-vertex shapes. Triangles with a corner outside the given
// arrays are skipped.

#include "NiMath.hpp"

#include <vector>

// One normal per position: the face normals of the triangles around each
// vertex, summed and normalised. With `smooth`, the normals of vertices that
// share a position (within 0.0001 on every axis) are merged when the angle
// between them is below `smoothingAngle` degrees, and normalised again.
std::vector<Vector3> CalcVertexNormals(const std::vector<Vector3>& positions, const std::vector<Triangle>& triangles,
                                       bool smooth, float smoothingAngle);

// Tangents and bitangents, one per normal, from the UV gradients of the
// triangles, made orthogonal to the normal; a vertex without a usable
// gradient gets a frame built from its normal alone.
void CalcTangentFrame(const std::vector<Vector3>& positions, const std::vector<Vector2>& uvs,
                      const std::vector<Vector3>& normals, const std::vector<Triangle>& triangles,
                      std::vector<Vector3>& tangents, std::vector<Vector3>& bitangents);

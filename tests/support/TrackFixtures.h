#pragma once
// Small track paths and mesh checks shared by the ride mesh tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"
#include "support/MeshChecks.h"

namespace zlvr::test {

// A level straight along -Z from `start`, sample k at distance k / 4 with
// the given flags on every sample.
inline coasters::TrackPath straightPath(size_t samples, glm::vec3 start = {0, 0, 0}, uint8_t flags = 0) {
    coasters::TrackPath path;
    for (size_t k = 0; k < samples; ++k) {
        coasters::TrackSample s;
        s.position = start + glm::vec3(0.0f, 0.0f, -0.25f * float(k));
        s.distance = 0.25f * float(k);
        s.flags = flags;
        path.samples.push_back(s);
    }
    return path;
}

// A ride path traced from real pieces; the station sits at `station`.
inline coasters::TrackPath ridePath(std::initializer_list<coasters::PieceType> types, glm::vec3 station,
                                    bool closed, float bankDegrees = 40.0f) {
    coasters::Coaster ride;
    ride.bankDegrees = bankDegrees;
    ride.station = station;
    ride.closed = closed ? 1 : 0;
    for (coasters::PieceType t : types) ride.pieces.push_back({uint8_t(t), 0, {}});
    return coasters::buildTrackPath(ride);
}

// Every position, normal and texture coordinate finite, every normal of
// unit length, every index in range and the index count a whole number of
// triangles.
inline ::testing::AssertionResult isWellFormed(const render::MeshData& mesh) {
    if (mesh.indices.size() % 3 != 0) return ::testing::AssertionFailure() << "index count not a multiple of 3";
    for (uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size()) return ::testing::AssertionFailure() << "index " << i << " out of range";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const render::Vertex& v = mesh.vertices[i];
        const float values[8] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                                 v.normal.y,   v.normal.z,   v.uv.x,       v.uv.y};
        for (float f : values)
            if (!std::isfinite(f)) return ::testing::AssertionFailure() << "vertex " << i << " not finite";
        if (std::abs(glm::length(v.normal) - 1.0f) > 1e-3f)
            return ::testing::AssertionFailure() << "vertex " << i << " normal length " << glm::length(v.normal);
    }
    return ::testing::AssertionSuccess();
}

// All positions inside the box [lo, hi].
inline ::testing::AssertionResult liesWithin(const render::MeshData& mesh, glm::vec3 lo, glm::vec3 hi) {
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const glm::vec3 p = mesh.vertices[i].position;
        if (glm::any(glm::lessThan(p, lo)) || glm::any(glm::greaterThan(p, hi)))
            return ::testing::AssertionFailure()
                   << "vertex " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ") outside";
    }
    return ::testing::AssertionSuccess();
}

// A mesh made only of bevelled boxes (96 vertices, 132 indices each, in
// order): every box closed and wound outwards on its own, so boxes that
// touch do not upset the edge count.
inline ::testing::AssertionResult boxesClosedAndOutward(const render::MeshData& mesh) {
    const size_t boxes = mesh.vertices.size() / 96;
    if (mesh.vertices.size() % 96 != 0 || mesh.indices.size() != boxes * 132)
        return ::testing::AssertionFailure() << "not a list of bevelled boxes";
    for (size_t b = 0; b < boxes; ++b) {
        render::MeshData box;
        box.vertices.assign(mesh.vertices.begin() + b * 96, mesh.vertices.begin() + (b + 1) * 96);
        for (size_t i = 0; i < 132; ++i) box.indices.push_back(mesh.indices[b * 132 + i] - uint32_t(b * 96));
        ::testing::AssertionResult r = isClosedAndOutward(box);
        if (!r) return r << " (box " << b << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zlvr::test

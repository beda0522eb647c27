/*
 * Builds the geometry of building pieces by appending boxes, cylinders, ellipsoids, cones, roof
 * planes, curved walls and framed panels to the per-material meshes a PieceBuilder holds. Each
 * function gets its material's mesh through builder.meshFor and passes positions, axes and texture
 * coordinates to the render primitives. Where it needs per-vertex normals, it writes the vertices
 * and indices itself. Cylinders and ellipsoids are unit meshes placed by a scale-then-translate
 * matrix, and the unit sphere is shared. The wall functions combine these shapes at fixed offsets
 * in the piece frame.
 */
#include "buildings/PieceShapes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/MeshPrimitives.h"

// Index
// [SECTION] Generic shapes
// [SECTION] Wall pieces

namespace zlvr::buildings {

namespace {

constexpr glm::vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kAxisZ{0.0f, 0.0f, 1.0f};

// Column-major scale-then-translate matrix.
glm::mat4 scaledAt(glm::vec3 scale, glm::vec3 at) {
    glm::mat4 m(1.0f);
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    m[2][2] = scale.z;
    // The fourth column holds the translation, so scaling happens before moving: scale (0.5, 2,
    // 0.5) at (1, 0, 3) sends (1, 1, 0) to (1.5, 2, 3).
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

// The unit sphere every ellipsoid is scaled from; made once, as the pieces use
// dozens of them.
const render::MeshData& unitSphere() {
    // A function-local static is built on the first call, so later calls do not rebuild it.
    static const render::MeshData sphere = render::makeSphere(1.0f, 16, 10);
    return sphere;
}

} // namespace

// [SECTION] Generic shapes

void addPieceBox(PieceBuilder& builder, uint8_t material, glm::vec3 min, glm::vec3 max, float uvScale) {
    // The render box takes a centre and half extents, so the corners are converted: min (0, 0, 0)
    // and max (2, 1, 4) give centre (1, 0.5, 2) and half extents (1, 0.5, 2).
    render::addBox(builder.meshFor(material), (min + max) * 0.5f, kAxisX, kAxisY, kAxisZ, (max - min) * 0.5f,
                   uvScale, kPieceBevel);
}

void addRolledBox(PieceBuilder& builder, uint8_t material, glm::vec3 centre, float angle, glm::vec3 half) {
    // At angle pi/2 the box's x axis (cos, sin, 0) points along +y, while z stays fixed.
    const float c = std::cos(angle), s = std::sin(angle);
    render::addBox(builder.meshFor(material), centre, {c, s, 0.0f}, {-s, c, 0.0f}, kAxisZ, half, 1.0f,
                   kPieceBevel);
}

void addYawedBox(PieceBuilder& builder, uint8_t material, glm::vec3 centre, float angle, glm::vec3 half) {
    // A right-handed turn about y: at pi/2 the x axis points to -z and the z axis to +x.
    const float c = std::cos(angle), s = std::sin(angle);
    render::addBox(builder.meshFor(material), centre, {c, 0.0f, -s}, kAxisY, {s, 0.0f, c}, half, 1.0f,
                   kPieceBevel);
}

void addCylinder(PieceBuilder& builder, uint8_t material, glm::vec3 base, float radius, float height,
                 uint32_t segments) {
    // The unit cylinder is rebuilt on every call because its segment count comes from the caller.
    // Scaling by radius in x and z and by height in y then stretches it into place.
    const render::MeshData unit = render::makeCylinder(1.0f, 1.0f, segments);
    render::appendTransformed(builder.meshFor(material), unit, scaledAt({radius, height, radius}, base));
}

void addEllipsoid(PieceBuilder& builder, uint8_t material, glm::vec3 centre, glm::vec3 radii) {
    render::appendTransformed(builder.meshFor(material), unitSphere(), scaledAt(radii, centre));
}

void addCone(PieceBuilder& builder, uint8_t material, glm::vec3 base, float radius, float height,
             uint32_t segments) {
    render::MeshData& mesh = builder.meshFor(material);
    const float twoPi = 2.0f * glm::pi<float>();
    const glm::vec3 apex = base + glm::vec3(0.0f, height, 0.0f);
    for (uint32_t i = 0; i < segments; ++i) {
        const float a0 = twoPi * float(i) / float(segments);
        const float a1 = twoPi * float(i + 1) / float(segments);
        const float am = (a0 + a1) * 0.5f;
        const glm::vec3 p0 = base + glm::vec3(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
        const glm::vec3 p1 = base + glm::vec3(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
        // The slope normal is proportional to (h cos, r, h sin); dividing by height gives this
        // hint at the wedge's middle angle, so height must not be zero.
        const glm::vec3 sideHint = glm::normalize(glm::vec3(std::cos(am), radius / height, std::sin(am)));
        // Side u is the arc length along the base rim (angle times radius) and v is the height,
        // both in metres.
        render::addTriangle(mesh, p0, p1, apex, sideHint, {a0 * radius, 0.0f}, {a1 * radius, 0.0f},
                            {am * radius, height});
        // Listing p1 before p0 reverses the side triangle's winding, so the base triangle faces
        // -y.
        render::addTriangle(mesh, base, p1, p0, -kAxisY, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    }
}

// [SECTION] Wall pieces

void addOpeningFrame(PieceBuilder& builder, float x0, float x1, float y0, float y1, bool withSill) {
    constexpr float w = 0.08f;
    constexpr float d = 0.165f;
    // The jambs stand outside x0..x1 and rise to y1 + w, flanking the head, which spans only the
    // opening.
    addPieceBox(builder, 1, {x0 - w, y0, -d}, {x0, y1 + w, d});
    addPieceBox(builder, 1, {x1, y0, -d}, {x1 + w, y1 + w, d});
    addPieceBox(builder, 1, {x0, y1, -d}, {x1, y1 + w, d});
    // The sill is 0.05 m deeper on each face than the jambs and runs under both of them.
    if (withSill) addPieceBox(builder, 1, {x0 - w, y0 - w, -0.215f}, {x1 + w, y0, 0.215f});
}

void addWallTrims(PieceBuilder& builder, bool doorGap) {
    constexpr float d = 0.145f;
    if (doorGap) {
        addPieceBox(builder, 1, {-2.0f, 0.0f, -d}, {-0.6f, 0.25f, d});
        addPieceBox(builder, 1, {0.6f, 0.0f, -d}, {2.0f, 0.25f, d});
    } else {
        addPieceBox(builder, 1, {-2.0f, 0.0f, -d}, {2.0f, 0.25f, d});
    }
    addPieceBox(builder, 1, {-2.0f, 2.85f, -d}, {2.0f, 3.0f, d});
}

void addGableRoof(PieceBuilder& builder, float halfLength, float halfSpan, float rise, float overhang,
                  float baseY) {
    constexpr float thickness = 0.12f;
    const float a = halfLength, b = halfSpan, c = rise, d = overhang, e = baseY;
    const float g = a + d;
    const float f = b + d;
    const float m = c * d / b; // the slope carried on over the overhang
    // With halfSpan 2, rise 1.5 and overhang 0.4, the slope is 0.75 per metre, so m is 0.3 and the
    // eave lies 0.3 below baseY.
    const float ye = e - m;
    const float yr = e + c;
    const glm::vec2 u0{0.0f, 0.0f}, u1{1.0f, 0.0f}, u2{1.0f, 1.0f}, u3{0.0f, 1.0f};
    for (float s : {-1.0f, 1.0f}) {
        // The plane drops c + m over the run f, so (0, f, s(m + c)) is perpendicular to it and
        // points up and out.
        const glm::vec3 hint = glm::normalize(glm::vec3(0.0f, f, s * (m + c)));
        const glm::vec3 r0{-g, yr, 0.0f}, r1{g, yr, 0.0f}, r2{g, ye, s * f}, r3{-g, ye, s * f};
        // The texture spans 2g along x and f across it, in metres; f is the horizontal run, not
        // the slope length.
        render::addQuad(builder.meshFor(2), r0, r1, r2, r3, hint, {0.0f, 0.0f}, {2.0f * g, 0.0f},
                        {2.0f * g, f}, {0.0f, f});
        const glm::vec3 down{0.0f, thickness, 0.0f};
        // The underside repeats the top 0.12 m lower with the opposite hint, and the fascia below
        // joins the two at the eave.
        render::addQuad(builder.meshFor(1), r0 - down, r1 - down, r2 - down, r3 - down, -hint, u0, u1, u2, u3);
        render::addQuad(builder.meshFor(1), r3, r2, r2 - down, r3 - down, {0.0f, 0.0f, s}, u0, u1, u2, u3);
    }
    for (float s : {-1.0f, 1.0f}) {
        // The gables close the wall ends at x = ±halfLength, from the wall tops up to the ridge,
        // not out over the overhang.
        render::addTriangle(builder.meshFor(0), {s * a, e, -b}, {s * a, e, b}, {s * a, yr, 0.0f}, {s, 0.0f, 0.0f},
                            {0.0f, 0.0f}, {2.0f * b, 0.0f}, {b, c});
    }
}

void addCurvedWall(PieceBuilder& builder, uint8_t material, float halfChord, float sagitta, float y0, float y1,
                   float thickness, uint32_t segments) {
    render::MeshData& mesh = builder.meshFor(material);
    // With halfChord 3 and sagitta 1, R = (9 + 1) / 2 = 5, the centre lies at z = 1 - 5 = -4, and
    // phi = asin(3/5), about 0.64 rad.
    const float R = (halfChord * halfChord + sagitta * sagitta) / (2.0f * sagitta);
    const float zc = sagitta - R;
    const float phi = std::asin(std::clamp(halfChord / R, -1.0f, 1.0f));
    const float w = thickness * 0.5f;
    const float Ro = R + w;
    const float Ri = R - w;
    const float H = y1 - y0;
    // du is one segment's arc length on the centre line, so u runs in metres along the wall.
    const float du = 2.0f * phi * R / float(segments);
    // t is measured from +z towards +x about the centre; t 0 at radius R lands on (0, sagitta).
    const auto at = [zc](float rho, float t, float y) {
        return glm::vec3(rho * std::sin(t), y, rho * std::cos(t) + zc);
    };
    const auto radial = [](float t) { return glm::vec3(std::sin(t), 0.0f, std::cos(t)); };
    const auto angle = [&](uint32_t k) { return 2.0f * phi * float(k) / float(segments) - phi; };
    // Curved faces are written by hand so each vertex keeps its own radial normal, which smooths
    // the shading across segments.
    const auto appendFace = [&mesh](const render::Vertex (&v)[4]) {
        const uint32_t base = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), v, v + 4);
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (uint32_t k = 0; k < segments; ++k) {
        const float t0 = angle(k), t1 = angle(k + 1);
        const float u0 = float(k) * du, u1 = u0 + du;
        const glm::vec3 n0 = radial(t0), n1 = radial(t1);
        appendFace({{at(Ro, t0, y0), n0, {u0, 0.0f}},
                    {at(Ro, t1, y0), n1, {u1, 0.0f}},
                    {at(Ro, t1, y1), n1, {u1, H}},
                    {at(Ro, t0, y1), n0, {u0, H}}});
        // Reversed corner order and negated normals make the inner face look towards the centre.
        appendFace({{at(Ri, t0, y0), -n0, {u0, 0.0f}},
                    {at(Ri, t0, y1), -n0, {u0, H}},
                    {at(Ri, t1, y1), -n1, {u1, H}},
                    {at(Ri, t1, y0), -n1, {u1, 0.0f}}});
        for (const float y : {y1, y0}) {
            render::addQuad(mesh, at(Ro, t0, y), at(Ro, t1, y), at(Ri, t1, y), at(Ri, t0, y),
                            {0.0f, y == y1 ? 1.0f : -1.0f, 0.0f}, {u0, 0.0f}, {u1, 0.0f}, {u1, thickness},
                            {u0, thickness});
        }
    }
    // End caps at -phi and +phi close the solid; the hint only gives the x side each end faces.
    for (const float t : {-phi, phi}) {
        render::addQuad(mesh, at(Ro, t, y0), at(Ri, t, y0), at(Ri, t, y1), at(Ro, t, y1),
                        {t < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, {thickness, 0.0f}, {thickness, H},
                        {0.0f, H});
    }
}

void addGlazedPanel(PieceBuilder& builder, float halfWidth, float y0, float y1, float halfThickness,
                    float frameWidth) {
    const float a = halfWidth, d = halfThickness, e = frameWidth;
    // The pane is inset by the frame width and is 0.9 x halfThickness deep in all, against the
    // frame's 2 x halfThickness.
    addPieceBox(builder, 3, {-(a - e), y0 + e, -0.45f * d}, {a - e, y1 - e, 0.45f * d});
    addPieceBox(builder, 4, {-a, y0, -d}, {-a + e, y1, d});
    addPieceBox(builder, 4, {a - e, y0, -d}, {a, y1, d});
    // The rails span the full width and overlap the full-height stiles at the corners.
    addPieceBox(builder, 4, {-a, y0, -d}, {a, y0 + e, d});
    addPieceBox(builder, 4, {-a, y1 - e, -d}, {a, y1, d});
    const float mid = (y0 + y1) * 0.5f;
    addPieceBox(builder, 4, {-a, mid - e * 0.5f, -0.9f * d}, {a, mid + e * 0.5f, 0.9f * d});
}

} // namespace zlvr::buildings

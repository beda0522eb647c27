#include "buildings/PieceSnapping.h"

#include <algorithm>
#include <cmath>

namespace zlvr::buildings {

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kOneDegree = 0.017453292f;
constexpr float kThick = 0.6f;

float widthOf(const PieceInfo& p) { return p.boundsMax.x - p.boundsMin.x; }
float depthOf(const PieceInfo& p) { return p.boundsMax.z - p.boundsMin.z; }

// The height a floor or stairs piece adds at the side facing along `dir`
// (its own z component decides for stairs, which climb towards +z). Nothing
// for pieces whose height does not depend on where they are joined.
std::optional<float> joinHeight(const PieceInfo& piece, PieceId id, float dirZ) {
    if (id == kStairsPiece) {
        if (std::fabs(dirZ) < 0.5f) return std::nullopt;
        return dirZ > 0.0f ? piece.boundsMax.y : 0.0f;
    }
    if (id == kFloorPiece) return piece.boundsMax.y;
    return std::nullopt;
}

} // namespace

bool isWallLike(const PieceInfo& piece) {
    if (piece.category == kCategoryStructure || piece.category == kCategoryRoof) return true;
    const float w = widthOf(piece);
    const float d = depthOf(piece);
    return std::min(w, d) < kThick && std::max(w, d) >= 2.0f;
}

int32_t quarterTurnIndex(float angle) {
    const float q = angle / kQuarterTurn;
    if (!std::isfinite(q)) return -1;
    const float r = std::round(q);
    if (std::fabs(q - r) * kQuarterTurn > kOneDegree) return -1;
    // fmod keeps the sign of the dividend, like an integer remainder, and
    // cannot overflow for large angles.
    const int32_t mod = int32_t(std::fmod(r, 4.0f));
    return ((mod % 4) + 4) % 4;
}

std::optional<WallSnap> snapToWall(const PlacedObjectStore& objects, const PieceCatalog& catalog, PieceId piece,
                                   float yaw, glm::vec3 point) {
    if (!catalog.contains(piece) || objects.objects.empty()) return std::nullopt;
    const PieceInfo& a = catalog[piece];
    if (!isWallLike(a)) return std::nullopt;
    const float aw = widthOf(a);
    const float ad = depthOf(a);

    // The cursor in an object's frame.
    const auto toLocal = [&](const PlacedObject& o) {
        const float dx = point.x - o.x;
        const float dz = point.z - o.z;
        const float c = std::cos(o.yaw);
        const float s = std::sin(o.yaw);
        return glm::vec2(dx * c - dz * s, dx * s + dz * c);
    };

    float reach = std::max(aw, ad) * 0.5f + 0.75f;
    int64_t target = -1;
    for (size_t i = 0; i < objects.objects.size(); ++i) {
        const PlacedObject& o = objects.objects[i];
        if (!o.alive || !catalog.contains(o.piece) || quarterTurnIndex(yaw - o.yaw) < 0) continue;
        const PieceInfo& b = catalog[o.piece];
        if (!isWallLike(b)) continue;
        const glm::vec2 l = toLocal(o);
        const float ex = std::max(0.0f, std::fabs(l.x - (b.boundsMin.x + b.boundsMax.x) * 0.5f) - widthOf(b) * 0.5f);
        const float ez = std::max(0.0f, std::fabs(l.y - (b.boundsMin.z + b.boundsMax.z) * 0.5f) - depthOf(b) * 0.5f);
        const float dist = std::sqrt(ex * ex + ez * ez);
        if (dist < reach) {
            target = int64_t(i);
            reach = dist;
        }
    }
    if (target < 0) return std::nullopt;

    const PlacedObject& t = objects.objects[size_t(target)];
    const PieceInfo& b = catalog[t.piece];
    const float rel = yaw - t.yaw;
    const bool across = (quarterTurnIndex(rel) & 1) != 0;
    const glm::vec2 aExt = across ? glm::vec2(ad, aw) : glm::vec2(aw, ad); // along T's x and z
    const glm::vec2 bExt(widthOf(b), depthOf(b));
    const glm::vec2 bCentre((b.boundsMin.x + b.boundsMax.x) * 0.5f, (b.boundsMin.z + b.boundsMax.z) * 0.5f);
    const glm::vec2 offset = toLocal(t) - bCentre;

    const bool primaryX = std::fabs(offset.y) / std::max(0.01f, bExt.y + aExt.y) <=
                          std::fabs(offset.x) / std::max(0.01f, bExt.x + aExt.x);
    const int p = primaryX ? 0 : 1;
    const int s = 1 - p;
    const float sign = offset[p] >= 0.0f ? 1.0f : -1.0f;
    const float sign2 = offset[s] >= 0.0f ? 1.0f : -1.0f;

    glm::vec2 shift(0.0f);
    const bool aThick = aExt[p] >= kThick;
    const bool bThick = bExt[p] >= kThick;
    if (aThick == bThick) shift[p] = sign * (aExt[p] + bExt[p]) * 0.5f; // side by side or end to end
    else if (aThick) shift[p] = sign * aExt[p] * 0.5f;                // its face on T's centre line
    else shift[p] = sign * bExt[p] * 0.5f;                            // thin piece against T's face
    // A thick piece crossing a thin target closes the corner on the cursor's side.
    if (bExt[s] < kThick && aExt[s] >= kThick) shift[s] = sign2 * aExt[s] * 0.5f;

    // Heights: n points from T towards the new piece in T's frame; m is -n
    // along the new piece's own z axis.
    glm::vec2 n(0.0f);
    n[p] = sign;
    const float m = std::round(-n.x * std::sin(rel) - n.y * std::cos(rel));
    const std::optional<float> hT = joinHeight(b, t.piece, n.y);
    const std::optional<float> hA = joinHeight(a, piece, m);
    const float y = (hT && hA) ? t.y + *hT - *hA : t.y;

    const float acx = (a.boundsMin.x + a.boundsMax.x) * 0.5f;
    const float acz = (a.boundsMin.z + a.boundsMax.z) * 0.5f;
    const float cr = std::cos(rel);
    const float sr = std::sin(rel);
    const float x = bCentre.x + shift.x - (acx * cr + acz * sr);
    const float z = bCentre.y + shift.y - (-acx * sr + acz * cr);
    const float ct = std::cos(t.yaw);
    const float st = std::sin(t.yaw);
    WallSnap snap;
    snap.position = glm::vec3(t.x + x * ct + z * st, y, t.z - x * st + z * ct);
    snap.target = uint32_t(target);
    return snap;
}

std::optional<float> structureTopAt(const PlacedObjectStore& objects, const PieceCatalog& catalog, glm::vec2 point,
                                    float margin) {
    std::optional<float> top;
    for (const PlacedObject& o : objects.objects) {
        if (!o.alive || !catalog.contains(o.piece)) continue;
        const PieceInfo& piece = catalog[o.piece];
        if (piece.category != kCategoryStructure) continue;
        glm::vec3 lo, hi;
        o.worldBounds(piece.boundsMin, piece.boundsMax, lo, hi);
        if (point.x < lo.x - margin || point.x > hi.x + margin || point.y < lo.z - margin || point.y > hi.z + margin)
            continue;
        if (!top || hi.y > *top) top = hi.y;
    }
    return top;
}

} // namespace zlvr::buildings

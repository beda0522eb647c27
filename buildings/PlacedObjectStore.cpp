/*
 * Keeps placed objects in a vector whose index is each object's identity. Removal marks an entry
 * dead, and every edit updates liveCount and revision. Picking rejects objects by a bounding
 * sphere, then moves the ray into each object's frame with the inverse model matrix and runs a
 * slab test against the piece box. Saving writes the alive records, then a separate block of their
 * tilts. Loading rebuilds the store through add, so loaded indices run from 0 without gaps.
 */
#include "buildings/PlacedObjectStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::buildings {

// [SECTION] Objects

glm::mat4 PlacedObject::modelMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
    m = glm::rotate(m, yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    if (tiltX != 0.0f) m = glm::rotate(m, tiltX, glm::vec3(1.0f, 0.0f, 0.0f));
    if (tiltZ != 0.0f) m = glm::rotate(m, tiltZ, glm::vec3(0.0f, 0.0f, 1.0f));
    return m;
}

void PlacedObject::worldBounds(glm::vec3 localMin, glm::vec3 localMax, glm::vec3& outMin, glm::vec3& outMax) const {
    const glm::mat4 m = modelMatrix();
    // Starting at the float extremes lets the first corner set both bounds.
    outMin = glm::vec3(std::numeric_limits<float>::max());
    outMax = glm::vec3(-std::numeric_limits<float>::max());
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k pick max or min on x, y and z: k 5 gives (max.x, min.y, max.z).
        const glm::vec3 corner((k & 1) ? localMax.x : localMin.x, (k & 2) ? localMax.y : localMin.y,
                               (k & 4) ? localMax.z : localMin.z);
        const glm::vec3 p(m * glm::vec4(corner, 1.0f));
        outMin = glm::min(outMin, p);
        outMax = glm::max(outMax, p);
    }
}

// [SECTION] Store edits

uint32_t PlacedObjectStore::add(const PlacedObject& object) {
    objects.push_back(object);
    // Forcing alive keeps liveCount right even when a dead copy is passed in.
    objects.back().alive = 1;
    ++liveCount;
    ++revision;
    return uint32_t(objects.size() - 1);
}

void PlacedObjectStore::removeAt(uint32_t index) {
    // Checking alive first stops a second removal from lowering liveCount again.
    if (index >= objects.size() || !objects[index].alive) return;
    objects[index].alive = 0;
    --liveCount;
    ++revision;
}

void PlacedObjectStore::restoreAt(uint32_t index, const PlacedObject& object) {
    // Filler entries are dead and leave liveCount alone: restoring index 5 into a vector of 3 adds
    // dead entries 3 and 4.
    if (index >= objects.size()) {
        PlacedObject dead;
        dead.alive = 0;
        objects.resize(size_t(index) + 1, dead);
    }
    // Only a slot coming back to life is counted; overwriting an alive slot keeps the count.
    if (!objects[index].alive) ++liveCount;
    objects[index] = object;
    objects[index].alive = 1;
    ++revision;
}

void PlacedObjectStore::remapPieces(const std::function<std::optional<PieceId>(PieceId)>& map) {
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].alive) continue;
        // A kill goes through removeAt, which raises revision itself, so killing two objects
        // raises it by three in all.
        if (const std::optional<PieceId> id = map(objects[i].piece)) objects[i].piece = *id;
        else removeAt(i);
    }
    ++revision;
}

const PlacedObject* PlacedObjectStore::find(uint32_t index) const {
    return index < objects.size() && objects[index].alive ? &objects[index] : nullptr;
}

PlacedObject* PlacedObjectStore::find(uint32_t index) {
    return index < objects.size() && objects[index].alive ? &objects[index] : nullptr;
}

// [SECTION] Picking

namespace {

// The entry of a ray into a box in the box's own frame: distance, axis and
// the sign of the face entered. Nothing when the ray misses, starts inside or
// has the box wholly behind it.
struct BoxEntry {
    float t;
    int axis;
    float sign;
};

std::optional<BoxEntry> enterBox(glm::vec3 o, glm::vec3 d, glm::vec3 boxMin, glm::vec3 boxMax) {
    // tNear starts at 0, so crossings behind the origin are ignored. If no entry face lies ahead
    // of the origin, axis stays -1, which covers a ray starting inside the box.
    float tNear = 0.0f;
    float tFar = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to a slab misses unless its origin already lies between that slab's
        // planes.
        if (std::fabs(d[a]) < 1e-8f) {
            if (o[a] < boxMin[a] || o[a] > boxMax[a]) return std::nullopt;
            continue;
        }
        float t1 = (boxMin[a] - o[a]) / d[a];
        float t2 = (boxMax[a] - o[a]) / d[a];
        // Sign -1 means entry through the min face; a negative direction swaps the crossings and
        // enters through the max face.
        float s = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        tFar = std::min(tFar, t2);
        if (t1 > tNear) {
            axis = a;
            sign = s;
            tNear = t1;
        }
        if (std::max(tNear, t1) > tFar) return std::nullopt;
    }
    if (axis < 0) return std::nullopt;
    return BoxEntry{tNear, axis, sign};
}

} // namespace

std::optional<ObjectHit> PlacedObjectStore::pick(const render::Ray& ray, const PieceCatalog& catalog) const {
    std::optional<ObjectHit> best;
    for (uint32_t i = 0; i < objects.size(); ++i) {
        const PlacedObject& o = objects[i];
        if (!o.alive || !catalog.contains(o.piece)) continue;
        const PieceInfo& piece = catalog[o.piece];

        // Cheap rejection: the ray's line against the sphere that holds the
        // box whatever the rotation.
        const glm::vec3 e = glm::max(glm::abs(piece.boundsMin), glm::abs(piece.boundsMax));
        // Every corner lies within |e| of the object's origin under any rotation. The test uses
        // the ray's whole line with 1 added as slack, and leaves objects behind the origin to
        // enterBox.
        const float r2 = glm::dot(e, e);
        const glm::vec3 d = glm::vec3(o.x, o.y, o.z) - ray.origin;
        const float along = glm::dot(d, ray.direction);
        if (glm::dot(d, d) - along * along > r2 + 1.0f) continue;

        const glm::mat4 m = o.modelMatrix();
        // The model matrix holds only rotations and a translation, so the local direction stays
        // unit length and the local t equals the world distance.
        const glm::mat4 inv = glm::inverse(m);
        const glm::vec3 lo(inv * glm::vec4(ray.origin, 1.0f));
        const glm::vec3 ld(inv * glm::vec4(ray.direction, 0.0f));
        const std::optional<BoxEntry> entry = enterBox(lo, ld, piece.boundsMin, piece.boundsMax);
        if (!entry) continue;
        // A strict less-than keeps the lower index when distances are equal.
        if (best && !(entry->t < best->distance)) continue;

        glm::vec3 n(0.0f);
        n[entry->axis] = entry->sign;
        ObjectHit hit;
        hit.object = int32_t(i);
        hit.distance = entry->t;
        hit.point = ray.origin + entry->t * ray.direction;
        // The model's rotation part turns the local face normal into world space.
        hit.normal = glm::normalize(glm::mat3(m) * n);
        best = hit;
    }
    return best;
}

// [SECTION] Park-file section

namespace {

constexpr uint64_t kObjectRecordBytes = 19;
constexpr uint64_t kMaxObjects = 5000000;
constexpr uint16_t kMaxPieceId = 59999;

} // namespace

void PlacedObjectStore::writeSection(std::vector<uint8_t>& out) const {
    // The count comes from the objects themselves, so a live count that drifted
    // can never make the records disagree with it.
    uint32_t count = 0;
    for (const PlacedObject& o : objects) count += o.alive ? 1u : 0u;
    // Each object takes 27 bytes: its 19-byte record plus 8 bytes of tilts.
    out.reserve(out.size() + 4 + 27 * size_t(count));
    appendU32(out, count);
    for (const PlacedObject& o : objects) {
        if (!o.alive) continue;
        appendU16(out, o.piece);
        appendU8(out, o.colour);
        appendFloat(out, o.x);
        appendFloat(out, o.y);
        appendFloat(out, o.z);
        appendFloat(out, o.yaw);
    }
    // Tilts follow as one block after all records, so the records keep the older layout.
    for (const PlacedObject& o : objects) {
        if (!o.alive) continue;
        appendFloat(out, o.tiltX);
        appendFloat(out, o.tiltZ);
    }
}

PlacedObjectStore readObjectSection(ByteReader& reader) {
    PlacedObjectStore store;
    const uint32_t count = reader.readU32();
    if (count > kMaxObjects) throw std::runtime_error("Objetos dañados");
    // Checked before reserving: a damaged count must not allocate for records
    // the payload cannot hold.
    if (count > reader.recordsLeft(kObjectRecordBytes)) throw std::runtime_error(kIncompleteDataMessage);
    store.objects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PlacedObject o;
        o.piece = reader.readU16();
        if (o.piece > kMaxPieceId) throw std::runtime_error("Objeto con pieza desconocida");
        // Colour indices past the palette clamp to the last entry: 200 becomes 9.
        o.colour = std::min<uint8_t>(reader.readU8(), uint8_t(colourPalette.size() - 1));
        o.x = reader.readFloat();
        o.y = reader.readFloat();
        o.z = reader.readFloat();
        o.yaw = reader.readFloat();
        // add marks each object alive and raises liveCount and revision, so a store loaded with n
        // objects has revision 1 + n.
        store.add(o);
    }
    // Tilts are read only when bytes remain, and then one pair is read for every loaded object;
    // otherwise they stay 0.
    if (reader.hasMore()) {
        for (PlacedObject& o : store.objects) {
            o.tiltX = reader.readFloat();
            o.tiltZ = reader.readFloat();
        }
    }
    return store;
}

} // namespace zlvr::buildings

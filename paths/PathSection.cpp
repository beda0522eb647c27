// The "PATH" section of the park file: node count, 13-byte node records,
// segment count, 14-byte segment records, little-endian and without gaps.

#include "paths/PathNetwork.h"

#include <stdexcept>

namespace zlvr::paths {

namespace {

constexpr uint32_t kMaxRecords = 10'000'000;
// Three floats for the position and one flag byte.
constexpr uint64_t kNodeRecordBytes = 13;
// Two u32 node indices, the width float, then the style and alive bytes.
constexpr uint64_t kSegmentRecordBytes = 14;

// A count is checked against the limit and then against the bytes the
// section still holds, before anything is sized for it.
uint32_t readCount(ByteReader& reader, uint64_t recordBytes) {
    const uint32_t count = reader.readU32();
    if (count > kMaxRecords) throw std::runtime_error("Caminos dañados");
    if (count > reader.recordsLeft(recordBytes)) throw std::runtime_error(kIncompleteDataMessage);
    return count;
}

} // namespace

void PathNetwork::writeSection(std::vector<uint8_t>& out) const {
    // The 8 bytes are the two u32 counts; reserving once keeps the appends from reallocating.
    out.reserve(out.size() + 8 + nodes.size() * kNodeRecordBytes + segments.size() * kSegmentRecordBytes);
    appendU32(out, uint32_t(nodes.size()));
    for (const PathNode& n : nodes) {
        appendFloat(out, n.position.x);
        appendFloat(out, n.position.y);
        appendFloat(out, n.position.z);
        // Bit 0 is alive and bit 1 is reserved; any nonzero value of either field is written as 1.
        appendU8(out, uint8_t((n.alive ? 1u : 0u) | (n.reserved ? 2u : 0u)));
    }
    appendU32(out, uint32_t(segments.size()));
    for (const PathSegment& s : segments) {
        appendU32(out, s.nodeA);
        appendU32(out, s.nodeB);
        appendFloat(out, s.width);
        appendU8(out, s.style);
        appendU8(out, s.alive ? 1 : 0);
    }
}

PathNetwork readPathSection(ByteReader& reader) {
    PathNetwork network;
    const uint32_t nodeCount = readCount(reader, kNodeRecordBytes);
    // Resized only after readCount has bounded nodeCount; any throw in the loops discards this
    // local network.
    network.nodes.resize(nodeCount);
    for (PathNode& n : network.nodes) {
        n.position.x = reader.readFloat();
        n.position.y = reader.readFloat();
        n.position.z = reader.readFloat();
        const uint8_t flags = reader.readU8();
        // Only bits 0 and 1 are read; other bits of the flag byte are dropped.
        n.alive = flags & 1u;
        n.reserved = (flags >> 1) & 1u;
    }
    const uint32_t segmentCount = readCount(reader, kSegmentRecordBytes);
    network.segments.resize(segmentCount);
    for (PathSegment& s : network.segments) {
        s.nodeA = reader.readU32();
        s.nodeB = reader.readU32();
        s.width = reader.readFloat();
        // Styles past wood are clamped: a stored 7 loads as 2 (PathWood).
        s.style = std::min<uint8_t>(reader.readU8(), PathWood);
        s.alive = reader.readU8() != 0 ? 1 : 0;
        // Only alive segments are checked; a dead one may name any index and is kept as stored.
        if (s.alive && (s.nodeA >= nodeCount || s.nodeB >= nodeCount))
            throw std::runtime_error("Caminos dañados (tramo con nodo inexistente)");
    }
    // Revision is 1 whatever was saved; restoreFrom then moves the live network past it.
    network.revision = 1;
    return network;
}

} // namespace zlvr::paths

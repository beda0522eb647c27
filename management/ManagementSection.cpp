/*
 * Serialises ManagementState into a flat little-endian record stream and reads it back in the same
 * order. Each counted block's count is checked against its limit and against the bytes left before
 * any memory is reserved. Positions are checked to be finite. The sector block and the per-staff
 * sector indices form an optional tail that the reader takes only as far as the data goes. The
 * staff sector indices follow the same alive filter and order as the staff records, so each index
 * lines up with its member.
 */
#include "management/ManagementSection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zlvr::management {

// Index:
// [SECTION] Writing
// [SECTION] Reading

namespace {

constexpr const char* kBadVersion = "Versión de gestión no soportada";
constexpr const char* kBadLitter = "Datos de basura dañados";
constexpr const char* kBadStaff = "Datos de personal dañados";
constexpr const char* kBadUpkeep = "Datos de atracciones dañados";
constexpr const char* kBadBins = "Datos de papeleras dañados";
constexpr const char* kBadSectors = "Datos de sectores dañados";

// Record sizes in bytes: litter 4·3+1+1+4 = 18, staff 1+4·3+4+4 = 21, upkeep 4+1+4+4+4 = 17, bin
// 4+4 = 8. They must match the fields written below.
constexpr uint64_t kLitterBytes = 18;
constexpr uint64_t kStaffBytes = 21;
constexpr uint64_t kUpkeepBytes = 17;
constexpr uint64_t kBinBytes = 8;

// A count that passed its limit must also fit the bytes left, checked before
// anything is reserved for it.
uint64_t readCount(ByteReader& reader, uint64_t limit, const char* damaged, uint64_t recordBytes) {
    const uint64_t count = reader.readU64();
    if (count > limit) throw std::runtime_error(damaged);
    // recordsLeft for this record size bounds the count. A claimed million litter items with only
    // a few bytes left fails here instead of reserving a million slots.
    if (count > reader.recordsLeft(recordBytes)) throw std::runtime_error(kIncompleteDataMessage);
    return count;
}

// Positions index litter cells, path searches and outlines: a non-finite one
// is damage the simulation cannot carry on with.
float readFinite(ByteReader& reader, const char* damaged) {
    const float v = reader.readFloat();
    if (!std::isfinite(v)) throw std::runtime_error(damaged);
    return v;
}

glm::vec3 readPosition(ByteReader& reader, const char* damaged) {
    glm::vec3 p;
    p.x = readFinite(reader, damaged);
    p.y = readFinite(reader, damaged);
    p.z = readFinite(reader, damaged);
    return p;
}

} // namespace

// [SECTION] Writing

void writeManagementSection(const ManagementState& state, std::vector<uint8_t>& out) {
    appendU32(out, kManagementSectionVersion);

    // Counted from the slots themselves, so the count always matches the
    // items that follow it.
    appendU64(out, uint64_t(std::count_if(state.litter.items.begin(), state.litter.items.end(),
                                          [](const LitterItem& item) { return item.alive != 0; })));
    for (const LitterItem& item : state.litter.items) {
        if (!item.alive) continue;
        appendFloat(out, item.x);
        appendFloat(out, item.y);
        appendFloat(out, item.z);
        appendU8(out, item.kind);
        appendU8(out, item.variant);
        appendFloat(out, item.rotation);
    }

    appendU64(out, uint64_t(std::count_if(state.staff.begin(), state.staff.end(),
                                          [](const StaffMember& m) { return m.alive != 0; })));
    for (const StaffMember& m : state.staff) {
        if (!m.alive) continue;
        appendU8(out, m.kind);
        appendFloat(out, m.position.x);
        appendFloat(out, m.position.y);
        appendFloat(out, m.position.z);
        appendU32(out, m.seed);
        appendU32(out, m.jobsDone);
    }

    // Every upkeep record is written, so each record keeps its ride index on reload.
    appendU64(out, state.upkeep.size());
    for (const RideUpkeep& u : state.upkeep) {
        appendFloat(out, u.reliability);
        appendU8(out, u.broken);
        appendFloat(out, u.downtime);
        appendFloat(out, u.runningTime);
        appendU32(out, u.breakdowns);
    }

    appendU64(out, state.binFill.size());
    // Entries come out in the map's iteration order. The reader keys them by object, so their
    // order does not matter.
    for (const auto& [object, fill] : state.binFill) {
        appendI32(out, object);
        appendFloat(out, fill);
    }

    appendFloat(out, state.researchBudget);
    appendU8(out, state.currentResearch);
    for (uint32_t i = 0; i < kResearchItemCount; ++i) {
        appendFloat(out, state.researchProgress[i]);
        appendU8(out, state.researchDone[i]);
    }
    for (uint32_t counter : {state.litterDropped, state.litterSwept, state.litterBinned, state.binsEmptied,
                             state.repairs})
        appendU32(out, counter);

    const uint32_t sectorCount = static_cast<uint32_t>(std::min<size_t>(state.sectors.size(), kMaxSavedSectors));
    appendU32(out, sectorCount);
    for (uint32_t i = 0; i < sectorCount; ++i) {
        const Sector& s = state.sectors[i];
        appendU32(out, static_cast<uint32_t>(s.name.size()));
        appendBytes(out, s.name.data(), s.name.size());
        appendFloat(out, s.minX);
        appendFloat(out, s.minZ);
        appendFloat(out, s.maxX);
        appendFloat(out, s.maxZ);
        appendU8(out, s.colour);
    }
    // These follow the same alive-filtered order as the staff records above, so the n-th int
    // belongs to the n-th loaded member.
    for (const StaffMember& m : state.staff)
        if (m.alive) appendI32(out, m.sector);
}

// [SECTION] Reading

LitterStore readLitter(ByteReader& reader) {
    LitterStore store;
    const uint64_t count = readCount(reader, kMaxSavedLitter, kBadLitter, kLitterBytes);
    store.items.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const glm::vec3 position = readPosition(reader, kBadLitter);
        const uint8_t kind = std::min<uint8_t>(reader.readU8(), VomitStain);
        const uint8_t variant = reader.readU8();
        const float rotation = reader.readFloat();
        store.add(position, kind, variant, rotation);
    }
    return store;
}

namespace {

Sector readSector(ByteReader& reader) {
    Sector s;
    const uint32_t nameBytes = reader.readU32();
    // The length is checked before the name is copied, so a length past the end cannot read beyond
    // the data. Only up to 64 bytes are kept, but all nameBytes are consumed.
    if (nameBytes > reader.remaining()) throw std::runtime_error(kIncompleteDataMessage);
    const uint32_t kept = std::min(nameBytes, kMaxSectorNameBytes);
    s.name.assign(reinterpret_cast<const char*>(reader.data + reader.position), kept);
    reader.position += nameBytes; // the cut tail is skipped, not read as the rectangle
    s.minX = readFinite(reader, kBadSectors);
    s.minZ = readFinite(reader, kBadSectors);
    s.maxX = readFinite(reader, kBadSectors);
    s.maxZ = readFinite(reader, kBadSectors);
    s.colour = reader.readU8();
    return s;
}

} // namespace

ManagementState readManagementSection(ByteReader& reader) {
    // The version is checked before anything else is read.
    if (reader.readU32() != kManagementSectionVersion) throw std::runtime_error(kBadVersion);

    ManagementState state;
    state.litter = readLitter(reader);

    const uint64_t staffCount = readCount(reader, kMaxSavedStaff, kBadStaff, kStaffBytes);
    state.staff.reserve(static_cast<size_t>(staffCount));
    for (uint64_t i = 0; i < staffCount; ++i) {
        StaffMember m;
        m.kind = static_cast<StaffKind>(std::min<uint8_t>(reader.readU8(), Mechanic));
        m.position = readPosition(reader, kBadStaff);
        m.seed = reader.readU32();
        m.jobsDone = reader.readU32();
        state.staff.push_back(std::move(m));
    }

    const uint64_t upkeepCount = readCount(reader, kMaxSavedUpkeep, kBadUpkeep, kUpkeepBytes);
    // resize default-constructs every record, then each one is filled in place. The count is
    // already bounded by the bytes left.
    state.upkeep.resize(static_cast<size_t>(upkeepCount));
    for (RideUpkeep& u : state.upkeep) {
        u.reliability = reader.readFloat();
        u.broken = reader.readU8();
        u.downtime = reader.readFloat();
        u.runningTime = reader.readFloat();
        u.breakdowns = reader.readU32();
    }

    const uint64_t binCount = readCount(reader, kMaxSavedBins, kBadBins, kBinBytes);
    state.binFill.reserve(static_cast<size_t>(binCount));
    for (uint64_t i = 0; i < binCount; ++i) {
        const int32_t object = reader.readI32();
        // A repeated object id overwrites the earlier fill, so the map can end up with fewer
        // entries than binCount.
        state.binFill[object] = reader.readFloat();
    }

    state.researchBudget = reader.readFloat();
    state.currentResearch = std::min<uint8_t>(reader.readU8(), BetterMaintenance);
    for (uint32_t i = 0; i < kResearchItemCount; ++i) {
        state.researchProgress[i] = reader.readFloat();
        state.researchDone[i] = reader.readU8();
    }
    for (uint32_t* counter : {&state.litterDropped, &state.litterSwept, &state.litterBinned, &state.binsEmptied,
                              &state.repairs})
        *counter = reader.readU32();

    // Fewer than 4 bytes after the counters means a stream without the optional tail. The state is
    // returned with no sectors, and the staff keep their default sector.
    if (reader.remaining() < 4) return state;
    // An oversized sector count is clamped, not rejected.
    const uint32_t sectorCount = std::min(reader.readU32(), kMaxSavedSectors);
    for (uint32_t i = 0; i < sectorCount; ++i) state.sectors.push_back(readSector(reader));
    for (StaffMember& m : state.staff) {
        // Reading stops at the first member without four bytes left, and the members after it keep
        // their default sector.
        if (reader.remaining() < 4) break;
        const int32_t sector = reader.readI32();
        // A negative index, or one past the loaded sectors (for example 5 with only 3 read),
        // becomes -1. The uint64 cast runs only after the sign test.
        m.sector = (sector >= 0 && uint64_t(sector) < state.sectors.size()) ? sector : -1;
    }
    return state;
}

} // namespace zlvr::management

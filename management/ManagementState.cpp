/*
 * Holds the fixed price, wage and research tables plus small queries on ManagementState. The
 * kResearch rows are indexed by research item number, and two building pieces are gated behind
 * research items. Ride upkeep records are created on demand by ride index.
 */
#include "management/ManagementState.h"

namespace zlvr::management {

namespace {

constexpr buildings::PieceId kIceCreamPiece = 16;
constexpr buildings::PieceId kSouvenirPiece = 17;

struct ResearchRow {
    float cost;
    std::string_view name;
    std::string_view description;
};

constexpr ResearchRow kResearch[kResearchItemCount] = {
    {300.0f, "Papeleras grandes", "Las papeleras caben el doble de basura."},
    {400.0f, "Heladería", "Nuevo puesto: helados que quitan el hambre y la sed."},
    {700.0f, "Campaña de publicidad", "Llegan un 30 % más de visitantes."},
    {600.0f, "Tienda de recuerdos", "Nueva tienda: los visitantes contentos compran recuerdos."},
    {800.0f, "Mantenimiento mejorado", "Las atracciones se desgastan un 40 % más despacio."},
};

} // namespace

// [SECTION] Tables

float staffHirePrice(uint8_t kind) { return kind == Mechanic ? 150.0f : 100.0f; }
// Any kind other than Mechanic gets the cleaner rate here and in the hire price.
float staffWagePerMinute(uint8_t kind) { return kind == Mechanic ? 12.0f : 8.0f; }

std::string_view staffKindName(uint8_t kind) {
    if (kind == Cleaner) return "Limpiador";
    if (kind == Mechanic) return "Mecánico";
    return {};
}

// Items past the table cost 1 and have an empty name and description.
float researchCost(uint8_t item) { return item < kResearchItemCount ? kResearch[item].cost : 1.0f; }

std::string_view researchItemName(uint8_t item) {
    return item < kResearchItemCount ? kResearch[item].name : std::string_view();
}

std::string_view researchDescription(uint8_t item) {
    return item < kResearchItemCount ? kResearch[item].description : std::string_view();
}

// [SECTION] Queries

uint64_t ManagementState::countStaff(uint8_t kind) const {
    uint64_t n = 0;
    for (const StaffMember& m : staff) n += (m.alive && m.kind == kind) ? 1 : 0;
    return n;
}

// Bounds are inclusive, and the first matching sector in list order wins, so overlapping sectors
// resolve to the lower index. Returns ~0 when no sector contains the point.
uint32_t ManagementState::sectorAt(float x, float z) const {
    for (size_t i = 0; i < sectors.size(); ++i) {
        const Sector& s = sectors[i];
        if (x >= s.minX && x <= s.maxX && z >= s.minZ && z <= s.maxZ) return static_cast<uint32_t>(i);
    }
    return ~uint32_t(0);
}

bool ManagementState::isRideBroken(size_t ride) const { return ride < upkeep.size() && upkeep[ride].broken; }

RideUpkeep* ManagementState::rideUpkeep(size_t ride, size_t rideCount) {
    if (ride >= rideCount) return nullptr;
    // Grows the vector to ride+1 default records. A pointer returned earlier can be invalidated by
    // this resize.
    if (ride >= upkeep.size()) upkeep.resize(ride + 1);
    return &upkeep[ride];
}

bool isPieceUnlocked(const ManagementState& state, buildings::PieceId piece) {
    const std::optional<ResearchItem> item = researchForPiece(piece);
    // Pieces with no research item are always unlocked.
    return !item || state.researchDone[*item] != 0;
}

std::optional<ResearchItem> researchForPiece(buildings::PieceId piece) {
    if (piece == kIceCreamPiece) return IceCreamStand;
    if (piece == kSouvenirPiece) return SouvenirShop;
    return std::nullopt;
}

} // namespace zlvr::management

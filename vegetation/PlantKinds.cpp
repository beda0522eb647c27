/*
 * Holds one constant parameter row per species, indexed by species number. speciesName and
 * speciesParameters bounds-check the number and return an empty name or a default PlantSpecies
 * when it is out of range. speciesParameterTable builds every row in index order.
 */
#include "vegetation/PlantKinds.h"

#include <array>

namespace zlvr::vegetation {

namespace {

// Column order here fixes the order of each brace-initialised row below.
struct Columns {
    std::string_view name;
    float lodDistance, cullDistance, footprintRadius, maxSlope, minScale, maxScale;
    uint8_t plantable;
};

// Rows are indexed by species number. The last row has plantable 0, and every other row has 1.
constexpr std::array<Columns, kSpeciesCount> kColumns{{
    {"Roble", 80, 900, 2.5f, 0.45f, 0.8f, 1.25f, 1},
    {"Pino", 80, 900, 2.0f, 0.6f, 0.8f, 1.25f, 1},
    {"Palmera", 120, 900, 2.0f, 0.35f, 0.8f, 1.25f, 1},
    {"Arbusto", 90, 350, 1.0f, 0.7f, 0.8f, 1.25f, 1},
    {"Flores", 90, 150, 0.6f, 0.5f, 0.7f, 1.3f, 1},
    {"Roca", 90, 500, 1.2f, 1.0f, 0.5f, 2.2f, 1},
    {"Hierba", 90, 55, 0.3f, 0.6f, 0.8f, 1.25f, 0},
}};

} // namespace

std::string_view speciesName(uint8_t species) {
    return species < kSpeciesCount ? kColumns[species].name : std::string_view();
}

PlantSpecies speciesParameters(uint8_t species) {
    PlantSpecies s;
    if (species >= kSpeciesCount) return s;
    const Columns& c = kColumns[species];
    s.id = species;
    s.name = c.name;
    s.lodDistance = c.lodDistance;
    s.cullDistance = c.cullDistance;
    s.footprintRadius = c.footprintRadius;
    s.maxSlope = c.maxSlope;
    s.minScale = c.minScale;
    s.maxScale = c.maxScale;
    s.plantable = c.plantable;
    return s;
}

std::vector<PlantSpecies> speciesParameterTable() {
    std::vector<PlantSpecies> table;
    table.reserve(kSpeciesCount);
    for (uint8_t i = 0; i < kSpeciesCount; ++i) table.push_back(speciesParameters(i));
    return table;
}

} // namespace zlvr::vegetation

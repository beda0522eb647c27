/*
 * Maps enum values to display texts through bounded table lookups and answers gate questions for
 * the population. The gate queries share one helper. It collects the path nodes of gates whose
 * mode differs from an excluded mode and skips gates that have no node. The default gate node is
 * used only when there are no gates at all. Entrances exclude ExitOnly gates and exits exclude
 * EntryOnly gates. isExitNode applies the same exit rule to a single node without building a list.
 */
#include "guests/GuestPopulation.h"

#include <array>

namespace zlvr::guests {

// [SECTION] Display texts

namespace {

// N is deduced from the array, so each table carries its own bound; any value at or past N gives
// an empty view.
template <size_t N>
std::string_view lookup(const std::array<std::string_view, N>& table, uint8_t value) {
    return value < N ? table[value] : std::string_view();
}

constexpr std::array<std::string_view, 6> kStateNames = {
    "Paseando", "Haciendo cola", "En una atracción", "Comprando", "Saliendo del parque", "Subiendo a la atracción"};

constexpr std::array<std::string_view, 5> kNeedNames = {"Hambre", "Sed", "Baño", "Aburrimiento", "Cansancio"};

constexpr std::array<std::string_view, 3> kGateModeNames = {"Entrada y salida", "Solo entrada", "Solo salida"};

// Indexed by Thought value, so the 17 entries cover 0..16 and entry 0 gives NoThought an empty
// text.
constexpr std::array<std::string_view, 17> kThoughtTexts = {
    "",
    "Tengo hambre",
    "Tengo sed",
    "¡Necesito un baño!",
    "Me aburro, quiero montar en algo",
    "Estoy cansado",
    "¡Qué atracción tan divertida!",
    "Esto es demasiado caro",
    "No encuentro lo que busco",
    "Me voy a casa",
    "¡Qué rico!",
    "La cola es larguísima",
    "¡Qué sucio está este parque!",
    "Me he mareado...",
    "¡Me llevo un recuerdo!",
    "La atracción está averiada",
    "¡Cuánta gente! No se puede ni andar",
};

} // namespace

std::string_view guestStateName(uint8_t state) { return lookup(kStateNames, state); }
std::string_view needName(uint8_t need) { return lookup(kNeedNames, need); }
std::string_view gateModeName(uint8_t mode) { return lookup(kGateModeNames, mode); }
std::string_view thoughtText(uint8_t thought) { return lookup(kThoughtTexts, thought); }

// [SECTION] Gate queries

uint64_t GuestPopulation::liveGuestCount() const {
    uint64_t n = 0;
    // Dead records stay in the vector, so only slots with alive set are counted.
    for (const Guest& g : guests) n += g.alive ? 1 : 0;
    return n;
}

namespace {

std::vector<uint32_t> gateNodes(const GuestPopulation& population, uint8_t excludedMode) {
    std::vector<uint32_t> nodes;
    for (const ParkGate& gate : population.gates)
        if (gate.mode != excludedMode && gate.node != kNoGateNode) nodes.push_back(gate.node);
    // The fallback applies only when the gate list itself is empty. If gates exist but all are
    // excluded or have no node, the result stays empty.
    if (nodes.empty() && population.gates.empty() && population.defaultGateNode != -1)
        nodes.push_back(static_cast<uint32_t>(population.defaultGateNode));
    return nodes;
}

} // namespace

std::vector<uint32_t> GuestPopulation::entranceNodes() const { return gateNodes(*this, ExitOnly); }

std::vector<uint32_t> GuestPopulation::exitNodes() const { return gateNodes(*this, EntryOnly); }

bool GuestPopulation::isExitNode(int32_t node) const {
    if (node == -1) return false;
    // With no gates, the default node is the only exit. A defaultGateNode of -1 cannot match,
    // because -1 already returned false.
    if (gates.empty()) return node == defaultGateNode;
    for (const ParkGate& gate : gates)
        if (gate.mode != EntryOnly && gate.node == static_cast<uint32_t>(node)) return true;
    return false;
}

} // namespace zlvr::guests

#include "coasters/CoasterStore.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zlvr::coasters {

namespace {

// Arc lengths are stored as given, not computed, so every build agrees on them.
constexpr float kArc9 = 14.137167f;    // 90 degrees at 9 m
constexpr float kArc15 = 23.561943f;   // 90 degrees at 15 m
constexpr float kArc24 = 37.699112f;   // 90 degrees at 24 m
constexpr float kArc15Half = 11.780972f; // 45 degrees at 15 m
constexpr float kArc15Turn = 47.123886f; // 180 degrees at 15 m

//   name, length, yaw, targetPitch, setsPitch, pitchTurn, rollTurn, banked, flags, levelEntry, pitchHold
constexpr std::array<PieceInfo, kPieceTypeCount> kPieces{{
    {"Estación", 4, 0, 0, 1, 0, 0, 0, 1, 1, 0},
    {"Recta", 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Recta corta", 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Curva izq. cerrada", kArc9, 90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva izq. media", kArc15, 90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva izq. abierta", kArc24, 90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva der. cerrada", kArc9, -90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva der. media", kArc15, -90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva der. abierta", kArc24, -90, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Subir suave", 16, 0, 25, 1, 0, 0, 0, 0, 0, 0},
    {"Subir fuerte", 16, 0, 50, 1, 0, 0, 0, 0, 0, 0},
    {"Bajar suave", 16, 0, -25, 1, 0, 0, 0, 0, 0, 0},
    {"Bajar fuerte", 16, 0, -50, 1, 0, 0, 0, 0, 0, 0},
    {"Nivelar", 22, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {"Looping", 90, 0, 0, 0, 360, 0, 0, 0, 1, 0},
    {"Tirabuzón", 26, 0, 0, 0, 0, 360, 0, 0, 0, 0},
    {"Frenos", 8, 0, 0, 1, 0, 0, 0, 4, 1, 0},
    {"Propulsor", 8, 0, 0, 1, 0, 0, 0, 8, 1, 0},
    {"Media vuelta izq.", kArc15Turn, 180, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Media vuelta der.", kArc15Turn, -180, 0, 0, 0, 0, 1, 0, 1, 0},
    {"Curva vertical arriba 45°", 12, 0, 0, 0, 45, 0, 0, 0, 0, 0},
    {"Curva vertical abajo 45°", 12, 0, 0, 0, -45, 0, 0, 0, 0, 0},
    {"Medio tirabuzón izq.", 14, 0, 0, 0, 0, 180, 0, 0, 0, 0},
    {"Medio tirabuzón der.", 14, 0, 0, 0, 0, -180, 0, 0, 0, 0},
    {"Curva bajando izq. 45°", kArc15Half, 45, 0, 0, 0, 0, 1, 0, 1, -20},
    {"Curva bajando izq. 90°", kArc15, 90, 0, 0, 0, 0, 1, 0, 1, -20},
    {"Curva bajando der. 45°", kArc15Half, -45, 0, 0, 0, 0, 1, 0, 1, -20},
    {"Curva bajando der. 90°", kArc15, -90, 0, 0, 0, 0, 1, 0, 1, -20},
    {"Curva subiendo izq. 45°", kArc15Half, 45, 0, 0, 0, 0, 1, 0, 1, 20},
    {"Curva subiendo izq. 90°", kArc15, 90, 0, 0, 0, 0, 1, 0, 1, 20},
    {"Curva subiendo der. 45°", kArc15Half, -45, 0, 0, 0, 0, 1, 0, 1, 20},
    {"Curva subiendo der. 90°", kArc15, -90, 0, 0, 0, 0, 1, 0, 1, 20},
}};

constexpr std::array<FlatRideInfo, kFlatRideTypeCount> kFlatRides{{
    {"Carrusel",
     "Caballitos que suben y bajan mientras la plataforma gira. Tranquilo, para todas las edades.",
     7.5f, 8.0f, 16, 16, 8, 36, 3.2f, 1.0f, 0.6f},
    {"Noria", "Una gran rueda con cabinas colgantes y vistas de todo el parque.",
     10.0f, 21.5f, 24, 12, 10, 60, 4.2f, 1.2f, 0.4f},
    {"Barco pirata", "Un barco que se balancea cada vez más alto. ¡Mariposas en el estómago!",
     13.0f, 17.5f, 20, 0, 8, 40, 6.0f, 6.2f, 5.0f},
    {"Tazas giratorias",
     "Tazas que giran sobre sí mismas sobre una plataforma que también gira. Mareantes.",
     8.5f, 3.5f, 24, 6, 8, 34, 4.6f, 3.5f, 6.5f},
    {"Sillas voladoras", "Sillas colgadas de cadenas que vuelan en círculo, cada vez más abiertas.",
     9.5f, 14.0f, 24, 24, 8, 42, 5.6f, 3.6f, 2.4f},
    {"Torre de caída", "Sube despacio hasta arriba del todo y se deja caer de golpe. Para valientes.",
     7.5f, 32.5f, 12, 12, 9, 39, 8.4f, 8.8f, 3.4f},
    {"Coches de choque", "Una pista techada con coches con parachoques: lo divertido es chocarse.",
     10.0f, 5.2f, 12, 12, 10, 45, 4.8f, 2.4f, 0.8f},
}};

int sign3(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

} // namespace

std::string_view rideKindName(RideKind kind) {
    switch (kind) {
    case WaterSlide: return "Tobogán";
    case FlatRide: return "Atracción plana";
    case BoatRiver: return "Río de barcas";
    case MotorbikeCircuit: return "Circuito de motos";
    default: return "Montaña rusa";
    }
}

const PieceInfo& pieceInfo(PieceType type) { return kPieces[uint8_t(type)]; }

const FlatRideInfo& flatRideInfo(FlatRideType type) {
    return kFlatRides[std::min<uint32_t>(uint8_t(type), kFlatRideTypeCount - 1)];
}

bool pieceAllowedForKind(RideKind kind, PieceType piece) {
    const uint32_t p = uint8_t(piece);
    if (p >= kPieceTypeCount) return false;
    switch (kind) {
    case RollerCoaster: return true;
    case FlatRide: return false;
    case BoatRiver:
    case MotorbikeCircuit: return !(p >= 14 && p <= 17) && !(p >= 20 && p <= 23);
    default: // water slides and unknown kinds: downhill and level only
        return p <= 8 || (p >= 11 && p <= 13) || p == 18 || p == 19 || (p >= 24 && p <= 27);
    }
}

bool bankContinues(PieceType previous, PieceType next) {
    if (uint8_t(previous) >= kPieceTypeCount || uint8_t(next) >= kPieceTypeCount) return false;
    const PieceInfo& a = pieceInfo(previous);
    const PieceInfo& b = pieceInfo(next);
    return a.banked && b.banked && ((a.yawChange > 0.0f) == (b.yawChange > 0.0f)) &&
           sign3(a.pitchWhileTurning) == sign3(b.pitchWhileTurning);
}

bool Coaster::hasPieceOffsets() const {
    for (const TrackPiece& p : pieces) {
        if (p.type == 0) continue;
        // Written as negated equality so that a NaN component counts as set.
        if (!(p.offset.x == 0.0f) || !(p.offset.y == 0.0f) || !(p.offset.z == 0.0f)) return true;
    }
    return false;
}

// [SECTION] Store

const Coaster* CoasterStore::find(uint64_t index) const {
    if (index >= coasters.size() || !coasters[index].exists) return nullptr;
    return &coasters[index];
}

void CoasterStore::markChanged(uint64_t index) {
    if (index >= coasters.size()) return;
    coasters[index].version = ++changeCounter;
}

uint64_t CoasterStore::add(Coaster ride) {
    ride.version = ++changeCounter;
    coasters.push_back(std::move(ride));
    return coasters.size() - 1;
}

void CoasterStore::assignFrom(const std::vector<Coaster>& snapshot) {
    if (&snapshot != &coasters) coasters = snapshot;
    stampAll();
}

void CoasterStore::stampAll() {
    for (Coaster& ride : coasters) ride.version = ++changeCounter;
}

} // namespace zlvr::coasters

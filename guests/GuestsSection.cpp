/*
 * Writes the population into a guests chunk payload and reads one back. Both directions walk the
 * same member-pointer price list, so one switch fixes the byte order for every version. The writer
 * emits the header fields, the live guests and then the gate list, in that order. The reader
 * rejects a bad version before anything else, checks every count before reserving memory, and
 * reads a trailing gate list only if bytes remain. When that list is absent, the reader turns the
 * default gate node into a gate.
 */
#include "guests/GuestsSection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zlvr::guests {

namespace {

constexpr const char* kBadVersion = "Versión de visitantes no soportada";
constexpr const char* kDamaged = "Datos de visitantes dañados";

// Prices in file order per version; the ones a version lacks keep their default.
std::vector<float GuestPopulation::*> pricesOfVersion(uint32_t version) {
    using P = GuestPopulation;
    // The list order is the file order. Version 3 puts flatRidePrice after slidePrice, so in a
    // version-2 file the fourth float goes to foodPrice. Version 1 lists six prices, version 2
    // eight, and every later version nine.
    switch (version) {
    case 1: return {&P::entryPrice, &P::coasterPrice, &P::slidePrice, &P::foodPrice, &P::drinkPrice, &P::toiletPrice};
    case 2:
        return {&P::entryPrice, &P::coasterPrice, &P::slidePrice, &P::foodPrice,
                &P::drinkPrice, &P::toiletPrice,  &P::iceCreamPrice, &P::souvenirPrice};
    default:
        return {&P::entryPrice, &P::coasterPrice, &P::slidePrice,    &P::flatRidePrice, &P::foodPrice,
                &P::drinkPrice, &P::toiletPrice,  &P::iceCreamPrice, &P::souvenirPrice};
    }
}

// A value that positions, crowd cells or a timing loop are computed from; the
// simulation cannot recover from a non-finite one.
float readSteeringFloat(ByteReader& reader) {
    const float v = reader.readFloat();
    // NaN and both infinities are rejected. Finite values of any size pass.
    if (!std::isfinite(v)) throw std::runtime_error(kDamaged);
    return v;
}

} // namespace

// [SECTION] Writing

void writeGuestsSection(const GuestPopulation& p, std::vector<uint8_t>& out) {
    appendU32(out, kGuestsSectionVersion);
    appendI32(out, p.defaultGateNode);
    // This is the same list the reader gets for kGuestsSectionVersion, so the written order
    // matches what readGuestsSection expects.
    for (float GuestPopulation::*price : pricesOfVersion(kGuestsSectionVersion)) appendFloat(out, p.*price);
    appendFloat(out, p.money);
    appendFloat(out, p.incomeThisMinute);
    appendFloat(out, p.lastMinuteBalance);
    appendFloat(out, p.totalIncome);
    appendFloat(out, p.minuteTimer);
    appendU32(out, p.totalArrivals);
    appendU8(out, p.parkOpen);
    appendU32(out, p.maxGuests);
    appendFloat(out, p.arrivalsPerMinute);

    // This count must equal the number of records the loop writes, and the loop skips records with
    // alive 0.
    appendU64(out, p.liveGuestCount());
    for (const Guest& g : p.guests) {
        if (!g.alive) continue;
        appendFloat(out, g.position.x);
        appendFloat(out, g.position.y);
        appendFloat(out, g.position.z);
        appendFloat(out, g.yaw);
        appendFloat(out, g.walkSpeed);
        appendFloat(out, g.lateralOffset);
        for (float need : g.needs) appendFloat(out, need);
        appendFloat(out, g.money);
        appendFloat(out, g.happiness);
        appendFloat(out, g.intensityPreference);
        appendFloat(out, g.timeInPark);
        appendFloat(out, g.visitLength);
        // Sixteen floats (with five needs) and the u32 seed make up the 68 bytes of
        // kGuestRecordBytes.
        appendU32(out, g.seed);
    }

    appendU32(out, static_cast<uint32_t>(p.gates.size()));
    for (const ParkGate& gate : p.gates) {
        appendU32(out, gate.node);
        appendU8(out, gate.mode);
    }
}

// [SECTION] Reading

Guest readGuest(ByteReader& reader) {
    Guest g;
    g.position.x = readSteeringFloat(reader);
    g.position.y = readSteeringFloat(reader);
    g.position.z = readSteeringFloat(reader);
    g.yaw = readSteeringFloat(reader);
    g.walkSpeed = readSteeringFloat(reader);
    g.lateralOffset = readSteeringFloat(reader);
    // Needs, money, happiness and the timers are taken as stored, without the finiteness check.
    for (float& need : g.needs) need = reader.readFloat();
    g.money = reader.readFloat();
    g.happiness = reader.readFloat();
    g.intensityPreference = reader.readFloat();
    g.timeInPark = reader.readFloat();
    g.visitLength = reader.readFloat();
    g.seed = reader.readU32();
    return g;
}

GuestPopulation readGuestsSection(ByteReader& reader) {
    const uint32_t version = reader.readU32();
    if (version < 1 || version > 3) throw std::runtime_error(kBadVersion);

    GuestPopulation p;
    p.defaultGateNode = reader.readI32();
    for (float GuestPopulation::*price : pricesOfVersion(version)) p.*price = reader.readFloat();
    p.money = reader.readFloat();
    p.incomeThisMinute = reader.readFloat();
    p.lastMinuteBalance = reader.readFloat();
    p.totalIncome = reader.readFloat();
    p.minuteTimer = readSteeringFloat(reader);
    p.totalArrivals = reader.readU32();
    p.parkOpen = reader.readU8();
    // A larger saved limit is lowered to kMaxGuestsLimit rather than rejected.
    p.maxGuests = std::min(reader.readU32(), GuestPopulation::kMaxGuestsLimit);
    p.arrivalsPerMinute = readSteeringFloat(reader);

    const uint64_t count = reader.readU64();
    // There are two checks before reserve: an absolute cap, then the bytes actually left. For
    // example, with 680 bytes left there is room for 10 records, so a count of 11 fails here
    // instead of allocating.
    if (count > kMaxSavedGuests) throw std::runtime_error(kDamaged);
    if (count > reader.recordsLeft(kGuestRecordBytes)) throw std::runtime_error(kIncompleteDataMessage);
    p.guests.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) p.guests.push_back(readGuest(reader));

    // Payloads that end right after the guests have no gate list.
    if (reader.remaining() >= 4) {
        const uint32_t gateCount = std::min(reader.readU32(), kMaxSavedGates);
        p.gates.reserve(gateCount);
        for (uint32_t i = 0; i < gateCount; ++i) {
            ParkGate gate;
            gate.node = reader.readU32();
            // Any stored mode above ExitOnly becomes ExitOnly.
            gate.mode = std::min<uint8_t>(reader.readU8(), ExitOnly);
            p.gates.push_back(gate);
        }
    }
    // With no gate read, a default gate node other than -1 becomes one gate that allows both entry
    // and exit.
    if (p.gates.empty() && p.defaultGateNode != -1)
        p.gates.push_back({static_cast<uint32_t>(p.defaultGateNode), EntryAndExit});
    return p;
}

} // namespace zlvr::guests

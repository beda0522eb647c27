/*
 * Tests the management save section. writeManagementSection and readManagementSection round-trip a
 * ManagementState, and busyState supplies a state with dead entries and work in progress. The
 * reader keeps live litter, compacted, and live staff, reset to patrolling, along with upkeep,
 * bins, research, counters and sectors. It drops the message queue and last minute's expenses. It
 * also accepts a shortened tail, repairs out-of-range kinds and sector references, caps names and
 * sectors at 64, and rejects damaged data with fixed messages. Whole-park loads must leave the
 * live park unchanged on failure.
 */
#include "management/ManagementSection.h"

#include "app/ParkFile.h"
#include "guests/GuestsSection.h"
#include "support/AllocationCounter.h"
#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace zlvr::management {
namespace {

ManagementState readBack(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes);
    return readManagementSection(reader);
}

std::vector<uint8_t> written(const ManagementState& s) {
    std::vector<uint8_t> out;
    writeManagementSection(s, out);
    return out;
}

// Sets only the fields the tests compare; everything else keeps StaffMember's defaults.
StaffMember hire(StaffKind kind, glm::vec3 at, uint32_t seed, uint32_t jobs, int32_t sector) {
    StaffMember m;
    m.kind = kind;
    m.position = at;
    m.seed = seed;
    m.jobsDone = jobs;
    m.sector = sector;
    return m;
}

// A state of the kind a player saves, with fired staff, removed litter and
// members in the middle of a task.
ManagementState busyState() {
    ManagementState s;
    s.litter.add({1, 0.5f, 2}, Wrapper, 3, 0.25f);
    s.litter.add({20, 0.5f, -9}, VomitStain, 200, 1.5f);
    s.litter.add({30, 0.5f, 30}, Wrapper, 1, 0.0f);
    // Slot 0 is now dead, so after reading, the VomitStain item moves to slot 0 and the last
    // wrapper to slot 1.
    s.litter.remove(0);
    s.staff.push_back(hire(Cleaner, {5, 1, 5}, 111, 7, 1));
    s.staff.push_back(hire(Mechanic, {6, 1, 6}, 222, 8, 0));
    s.staff.push_back(hire(Cleaner, {7, 1, 7}, 333, 9, -1));
    s.staff.push_back(hire(Mechanic, {8, 1, 8}, 444, 10, 2));
    // The dead cleaner with seed 333 is not saved, so the read staff are seeds 111, 222 and 444.
    s.staff[2].alive = 0;
    s.staff[1].phase = Working;
    s.staff[1].task = RepairRide;
    s.staff[1].target = 2;
    s.staff[1].path = {4, 5};
    *s.rideUpkeep(3, 4) = {0.4f, 1, 12.5f, 300.0f, 2};
    s.binFill = {{17, 5.0f}, {40, 12.0f}};
    s.researchBudget = 120.0f;
    s.currentResearch = SouvenirShop;
    s.researchProgress = {300, 400, 0, 150.5f, 0};
    s.researchDone = {1, 1, 0, 0, 0};
    s.litterDropped = 11;
    s.litterSwept = 12;
    s.litterBinned = 13;
    s.binsEmptied = 14;
    s.repairs = 15;
    // Sector fields run name, minX, minZ, maxX, maxZ, colour.
    s.sectors.push_back({"Zona norte", 0, 0, 50, 40, 2});
    s.sectors.push_back({"Lago", -30, -30, -10, -5, 4});
    s.sectors.push_back({"Montaña rusa", 60, 60, 90, 99, 5});
    s.lastMinuteExpenses = 77.0f;
    s.messages = {"¡Avería en Tornado! Necesita un mecánico."};
    return s;
}

TEST(ManagementSection, RoundTripKeepsWhatLasts) {
    const ManagementState s = busyState();
    const ManagementState r = readBack(written(s));

    // Live litter only, compacted into slots 0..n-1 and filed in its cells.
    EXPECT_EQ(r.litter.count, 2u);
    ASSERT_EQ(r.litter.items.size(), 2u);
    EXPECT_TRUE(r.litter.freeSlots.empty());
    EXPECT_EQ(r.litter.items[0].kind, VomitStain);
    EXPECT_EQ(r.litter.items[0].variant, 200);
    EXPECT_EQ(r.litter.items[0].rotation, 1.5f);
    EXPECT_EQ(r.litter.items[1].x, 30.0f);
    EXPECT_EQ(r.litter.countInRadius({20, 0, -9}, 0.5f), 1u);
    EXPECT_EQ(r.litter.nearest({29, 0, 29}, 3.0f, {}), 1u);

    // Live staff with kind, position, seed, jobs and sector; all patrolling afresh.
    ASSERT_EQ(r.staff.size(), 3u);
    const uint32_t seeds[] = {111, 222, 444};
    const int32_t sectors[] = {1, 0, 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.staff[i].seed, seeds[i]);
        EXPECT_EQ(r.staff[i].sector, sectors[i]);
        EXPECT_EQ(r.staff[i].phase, Patrolling);
        EXPECT_EQ(r.staff[i].task, NoTask);
        EXPECT_EQ(r.staff[i].target, -1);
        EXPECT_TRUE(r.staff[i].path.empty());
        EXPECT_EQ(r.staff[i].alive, 1);
    }
    EXPECT_EQ(r.staff[1].kind, Mechanic);
    EXPECT_EQ(r.staff[2].position, glm::vec3(8, 1, 8));
    EXPECT_EQ(r.staff[2].jobsDone, 10u);

    ASSERT_EQ(r.upkeep.size(), 4u);
    EXPECT_EQ(r.upkeep[0].reliability, 1.0f);
    EXPECT_EQ(r.upkeep[3].reliability, 0.4f);
    EXPECT_TRUE(r.isRideBroken(3));
    EXPECT_EQ(r.upkeep[3].downtime, 12.5f);
    EXPECT_EQ(r.upkeep[3].runningTime, 300.0f);
    EXPECT_EQ(r.upkeep[3].breakdowns, 2u);
    EXPECT_EQ(r.binFill, s.binFill);
    EXPECT_EQ(r.researchBudget, 120.0f);
    EXPECT_EQ(r.currentResearch, SouvenirShop);
    EXPECT_EQ(r.researchProgress, s.researchProgress);
    EXPECT_EQ(r.researchDone, s.researchDone);
    EXPECT_EQ(r.litterDropped, 11u);
    EXPECT_EQ(r.repairs, 15u);
    ASSERT_EQ(r.sectors.size(), 3u);
    EXPECT_EQ(r.sectors[2].name, "Montaña rusa");
    EXPECT_EQ(r.sectors[1].minX, -30.0f);
    EXPECT_EQ(r.sectors[0].maxZ, 40.0f);
    EXPECT_EQ(r.sectors[2].colour, 5);

    // The queue and last minute's expenses belong to the running session.
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.lastMinuteExpenses, 0.0f);
}

TEST(ManagementSection, OptionalTailAndStaffSectorRepairs) {
    ManagementState s = busyState();
    const std::vector<uint8_t> full = written(s);
    // Three members are alive, so the final block is three 4-byte sector values.
    const size_t tail = 4 * 3; // one sector value per live member

    // Ends right after the counters: no sectors, everyone on the whole park.
    size_t sectorBytes = 4;
    // Each sector is a 4-byte name length, the name bytes, and 17 more: four floats and one colour
    // byte. The leading 4 is the sector count.
    for (const Sector& sector : s.sectors) sectorBytes += 4 + sector.name.size() + 17;
    std::vector<uint8_t> bare(full.begin(), full.end() - tail - sectorBytes);
    ManagementState r = readBack(bare);
    EXPECT_TRUE(r.sectors.empty());
    for (const StaffMember& m : r.staff) EXPECT_EQ(m.sector, -1);
    EXPECT_EQ(r.repairs, 15u);

    // Sector values for only two of three members: the third keeps -1.
    r = readBack(std::vector<uint8_t>(full.begin(), full.end() - 4));
    EXPECT_EQ(r.staff[0].sector, 1);
    EXPECT_EQ(r.staff[1].sector, 0);
    EXPECT_EQ(r.staff[2].sector, -1);

    // A value naming no read sector becomes -1; -1 stays -1.
    s.staff[0].sector = 7;
    s.staff[1].sector = -1;
    s.staff[3].sector = -5;
    r = readBack(written(s));
    EXPECT_EQ(r.staff[0].sector, -1);
    EXPECT_EQ(r.staff[1].sector, -1);
    EXPECT_EQ(r.staff[2].sector, -1);
}

TEST(ManagementSection, KindsAndResearchItemAreRepaired) {
    ManagementState s;
    // Litter kind 5, staff kind 9 and research item 9 are out of range. They read back as
    // VomitStain, Mechanic and BetterMaintenance.
    s.litter.add({1, 0, 1}, 5, 0, 0);
    s.staff.push_back(hire(StaffKind(9), {0, 0, 0}, 1, 0, -1));
    s.currentResearch = 9;
    const ManagementState r = readBack(written(s));
    EXPECT_EQ(r.litter.items[0].kind, VomitStain);
    EXPECT_EQ(r.staff[0].kind, Mechanic);
    EXPECT_EQ(r.currentResearch, BetterMaintenance);
}

TEST(ManagementSection, LongNamesAreCutWithoutLosingTheRectangle) {
    ManagementState s;
    s.sectors.push_back({std::string(100, 'a'), 1, 2, 30, 40, 3});
    s.sectors.push_back({"Sur", 5, 6, 70, 80, 1});
    s.staff.push_back(hire(Cleaner, {0, 0, 0}, 1, 0, 1));
    const ManagementState r = readBack(written(s));
    ASSERT_EQ(r.sectors.size(), 2u);
    // The 100-character name is cut to 64, yet the rectangle and colour stay with it and the next
    // sector still lines up.
    EXPECT_EQ(r.sectors[0].name, std::string(64, 'a'));
    EXPECT_EQ(r.sectors[0].maxX, 30.0f);
    EXPECT_EQ(r.sectors[0].colour, 3);
    EXPECT_EQ(r.sectors[1].name, "Sur");
    EXPECT_EQ(r.staff[0].sector, 1);
}

TEST(ManagementSection, SectorsPastWhatLoadingTakesBackAreNotWritten) {
    // Writing them all would put sector bytes where the reader looks for the
    // staff's sector values.
    ManagementState s;
    for (int i = 0; i < 70; ++i) s.sectors.push_back({"S" + std::to_string(i), 0, 0, 4, 4, uint8_t(i % 6)});
    s.staff.push_back(hire(Cleaner, {0, 0, 0}, 1, 0, 5));
    s.staff.push_back(hire(Cleaner, {0, 0, 0}, 2, 0, 66));
    const ManagementState r = readBack(written(s));
    ASSERT_EQ(r.sectors.size(), 64u);
    EXPECT_EQ(r.sectors[63].name, "S63");
    // Only 64 sectors are written, so sector 5 survives while 66 reads as -1.
    EXPECT_EQ(r.staff[0].sector, 5);
    EXPECT_EQ(r.staff[1].sector, -1);
}

TEST(ManagementSection, DamageMessages) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // The section starts with a 4-byte version and an 8-byte litter count, which puts the first
    // litter record at offset 12.
    auto countAfterVersion = [](uint64_t litter) {
        std::vector<uint8_t> b;
        appendU32(b, 1);
        appendU64(b, litter);
        return b;
    };
    {
        std::vector<uint8_t> b = written(ManagementState{});
        // The version is little-endian, so byte 0 is its low byte.
        b[0] = 2;
        cases.push_back({"version 2", b, "Versión de gestión no soportada"});
    }
    cases.push_back({"litter count", countAfterVersion(1000001), "Datos de basura dañados"});
    {
        std::vector<uint8_t> b = countAfterVersion(5);
        // Four litter records of 18 bytes each, one short of the five promised.
        b.resize(b.size() + 4 * 18);
        cases.push_back({"five items promised, four there", b, "Datos incompletos"});
    }
    // Staff, upkeep and bins: a count one above its limit, right after the
    // empty blocks before it.
    const struct { int block; uint64_t limit; const char* message; } limits[] = {
        {0, 10000, "Datos de personal dañados"},
        {1, 100000, "Datos de atracciones dañados"},
        {2, 1000000, "Datos de papeleras dañados"},
    };
    for (const auto& l : limits) {
        std::vector<uint8_t> b = countAfterVersion(0);
        // The blocks come in the order litter, staff, upkeep, bins; every count before the tested
        // one is written as zero.
        for (int k = 0; k < l.block; ++k) appendU64(b, 0);
        appendU64(b, l.limit + 1);
        cases.push_back({"count above its limit", b, l.message});
        b.resize(b.size() - 8);
        appendU64(b, l.limit); // allowed, but the records are missing
        cases.push_back({"count at its limit", b, "Datos incompletos"});
    }
    {
        std::vector<uint8_t> b = written(ManagementState{});
        // An empty state ends with a 4-byte sector count, so cutting 6 bytes more lands inside the
        // counters.
        b.resize(b.size() - 4 - 6); // inside the counters
        cases.push_back({"cut in the counters", b, "Datos incompletos"});
    }
    {
        ManagementState s;
        s.litter.add({1, 0, 1}, Wrapper, 0, 0);
        std::vector<uint8_t> b = written(s);
        std::memcpy(b.data() + 12, &nan, 4); // litter x
        cases.push_back({"litter position", b, "Datos de basura dañados"});
    }
    {
        ManagementState s;
        s.staff.push_back(hire(Cleaner, {1, 1, 1}, 1, 0, -1));
        std::vector<uint8_t> b = written(s);
        // 12 bytes for version and litter count, 8 for the staff count, one kind byte, then x and
        // y, which puts z at this offset.
        std::memcpy(b.data() + 12 + 8 + 1 + 8, &inf, 4); // staff z
        cases.push_back({"staff position", b, "Datos de personal dañados"});
    }
    {
        ManagementState s;
        s.sectors.push_back({"A", 0, 0, 8, 8, 0});
        std::vector<uint8_t> b = written(s);
        // The last sector ends with maxZ followed by the colour byte.
        std::memcpy(b.data() + b.size() - 5, &inf, 4); // maxZ
        cases.push_back({"sector rectangle", b, "Datos de sectores dañados"});
    }
    {
        ManagementState s;
        s.sectors.push_back({"Nombre", 0, 0, 8, 8, 0});
        std::vector<uint8_t> b = written(s);
        // Cutting the 17 rectangle-and-colour bytes and 3 more leaves half of the 6-byte name.
        b.resize(b.size() - 17 - 3); // inside the name
        cases.push_back({"cut in a sector name", b, "Datos incompletos"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::resetLargestAllocation();
        EXPECT_THROW_MESSAGE(readBack(c.bytes), c.message);
        // Each damaged input must fail before any single allocation reaches 65536 bytes, even when
        // a count sits at its limit.
        EXPECT_LT(testing::largestAllocation(), size_t(1) << 16);
    }
}

TEST(ManagementSection, WholeParkKeepsGuestsAndManagement) {
    // Guest 1 is dead, so two guests survive; the second read guest has seed 92.
    ParkState saved(3, 1.0f);
    saved.guests.money = 4321.5f;
    saved.guests.souvenirPrice = 14;
    saved.guests.maxGuests = 800;
    saved.guests.gates = {{4, guests::EntryOnly}, {6, guests::ExitOnly}};
    for (int i = 0; i < 3; ++i) {
        guests::Guest g;
        g.position = {float(i), 0, 2};
        g.seed = 90 + uint32_t(i);
        g.alive = i != 1;
        saved.guests.guests.push_back(g);
    }
    saved.management = busyState();

    ParkState live(3, 1.0f);
    // The stale message must be gone after loading.
    live.management.messages = {"viejo"};
    deserializePark(live, serializePark(saved));

    EXPECT_EQ(live.guests.money, 4321.5f);
    EXPECT_EQ(live.guests.souvenirPrice, 14);
    EXPECT_EQ(live.guests.maxGuests, 800u);
    EXPECT_EQ(live.guests.entranceNodes(), std::vector<uint32_t>{4});
    EXPECT_EQ(live.guests.exitNodes(), std::vector<uint32_t>{6});
    ASSERT_EQ(live.guests.guests.size(), 2u);
    EXPECT_EQ(live.guests.guests[1].seed, 92u);
    EXPECT_EQ(live.management.litter.count, 2u);
    EXPECT_EQ(live.management.countStaff(Mechanic), 2u);
    EXPECT_EQ(live.management.sectors.size(), 3u);
    EXPECT_TRUE(live.management.isRideBroken(3));
    EXPECT_EQ(live.management.researchDone[IceCreamStand], 1);
    EXPECT_TRUE(live.management.messages.empty());
}

TEST(ManagementSection, DamagedSectionLeavesTheLiveParkAlone) {
    ParkState saved(3, 1.0f);
    saved.management.staff.push_back(hire(Cleaner, {1, 1, 1}, 5, 0, -1));
    saved.guests.money = 10.0f;
    saved.management.staff[0].position.x = std::numeric_limits<float>::infinity();

    ParkState live(3, 1.0f);
    live.management.researchBudget = 99.0f;
    EXPECT_THROW_MESSAGE(deserializePark(live, serializePark(saved)), "Datos de personal dañados");
    EXPECT_EQ(live.management.researchBudget, 99.0f);
    // Money stays at the fresh park's 50000 rather than the saved 10, so a failed management
    // section applies nothing from the saved park.
    EXPECT_EQ(live.guests.money, 50000.0f);
}

} // namespace
} // namespace zlvr::management

/*
 * Tests the guest section's byte format in two ways: by writing a filled GuestPopulation and
 * reading it back, and by building bodies by hand with the append helpers and parsing them with
 * readGuestsSection. The helpers lay the head out in file order, and each test then appends a u64
 * guest count and records of sixteen floats and a u32. A test may also append a gate list: a u32
 * count, then one u32 node and one u8 mode per gate. The cases check which guests and fields
 * survive a save, how older versions fill prices they lack, and how limits and gates are repaired.
 * They also check the message each kind of damaged input raises, and that no large buffer is
 * allocated while it is read.
 */
#include "guests/GuestsSection.h"

#include "support/AllocationCounter.h"
#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace zlvr::guests {
namespace {

// Wraps the bytes in a reader and parses one section from their start; every test reads through
// here.
GuestPopulation readBack(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes);
    return readGuestsSection(reader);
}

// Derives every saved field from i, so a reloaded guest can be matched to its index. The activity
// fields get values other than their defaults, so the test can see the reader clear them.
Guest tracedGuest(int i) {
    Guest g;
    g.position = {1.5f * i, 0.25f, -2.0f * i};
    g.yaw = 0.1f * i;
    g.walkSpeed = 1.1f + 0.01f * i;
    g.lateralOffset = -0.5f + 0.1f * i;
    for (int k = 0; k < 5; ++k) g.needs[k] = float(10 * k + i);
    g.money = 33.0f + i;
    g.happiness = 71.0f + i;
    g.intensityPreference = 3.0f + 0.5f * i;
    g.timeInPark = 100.0f * i;
    g.visitLength = 700.0f + i;
    g.seed = 0xA5000000u + uint32_t(i);
    // Activity the file does not keep.
    g.state = Queuing;
    g.destination = 4;
    g.toNode = 9;
    g.thought = ThinkTasty;
    return g;
}

// The head of a body up to the guest count, with the given prices.
std::vector<uint8_t> head(uint32_t version, int32_t defaultGate, std::vector<float> prices, uint32_t maxGuests = 1500) {
    std::vector<uint8_t> out;
    // Head layout in bytes: version 4, default gate 4, one float per price (36 for nine prices),
    // five floats (20), arrival total 77 (4), one byte set to 1, guest limit (4), arrival rate 40
    // (4). The five floats start with money at 1000 and end with the minute timer. For nine prices
    // the head is 77 bytes, and the guest count follows it.
    appendU32(out, version);
    appendI32(out, defaultGate);
    for (float p : prices) appendFloat(out, p);
    for (float v : {1000.0f, 1.0f, 2.0f, 3.0f, 4.0f}) appendFloat(out, v);
    appendU32(out, 77);
    appendU8(out, 1);
    appendU32(out, maxGuests);
    appendFloat(out, 40.0f);
    return out;
}

// A version 3 head with nine prices; version 1 bodies carry six prices and version 2 bodies eight.
std::vector<uint8_t> v3Head(int32_t defaultGate = -1, uint32_t maxGuests = 1500) {
    return head(3, defaultGate, {20, 8, 5, 4, 6, 3, 0, 4, 12}, maxGuests);
}

// Appends one guest record in the order the reader takes it: the given floats, then a u32 of 1.
void appendGuest(std::vector<uint8_t>& out, const std::vector<float>& floats) {
    for (float f : floats) appendFloat(out, f);
    appendU32(out, 1);
}

// Sixteen finite floats, one per float field that appendGuest writes.
std::vector<float> plainGuestFloats() { return std::vector<float>(16, 1.0f); }

TEST(GuestsSection, RoundTripKeepsLiveGuestsAndEverySetting) {
    GuestPopulation p;
    p.defaultGateNode = 2;
    p.gates = {{2, EntryAndExit}, {11, EntryOnly}, {12, ExitOnly}};
    p.entryPrice = 25;
    p.coasterPrice = 9;
    p.slidePrice = 6;
    p.flatRidePrice = 3.5f;
    p.foodPrice = 7;
    p.drinkPrice = 2.5f;
    p.toiletPrice = 0.5f;
    p.iceCreamPrice = 4.5f;
    p.souvenirPrice = 15;
    p.money = -1234.5f;
    p.incomeThisMinute = 40;
    p.lastMinuteBalance = -12;
    p.totalIncome = 9999;
    p.minuteTimer = 42.5f;
    p.totalArrivals = 321;
    p.parkOpen = 0;
    p.maxGuests = 2500;
    p.arrivalsPerMinute = 55;
    for (int i = 0; i < 10; ++i) p.guests.push_back(tracedGuest(i));
    // Guests 0, 3, 4 and 9 are marked dead, so only 1, 2, 5, 6, 7 and 8 should be written, in that
    // order.
    for (int dead : {0, 3, 4, 9}) p.guests[dead].alive = 0;

    std::vector<uint8_t> bytes;
    writeGuestsSection(p, bytes);
    uint64_t count;
    // The count is the u64 right after the head: 4 + 4 + 36 of prices + 24 (five floats and the
    // arrival total) + 1 + 4 + 4 = 77.
    std::memcpy(&count, bytes.data() + 4 + 4 + 36 + 24 + 1 + 4 + 4, 8);
    EXPECT_EQ(count, 6u);
    // 85 bytes of head and count, six records, then the gate list: a 4-byte count and three gates
    // of 5 bytes each.
    EXPECT_EQ(bytes.size(), 85u + 6 * kGuestRecordBytes + 4 + 3 * 5);

    const GuestPopulation q = readBack(bytes);
    EXPECT_EQ(q.defaultGateNode, 2);
    ASSERT_EQ(q.gates.size(), 3u);
    EXPECT_EQ(q.gates[1].node, 11u);
    EXPECT_EQ(q.gates[2].mode, ExitOnly);
    EXPECT_EQ(q.entryPrice, 25);
    EXPECT_EQ(q.flatRidePrice, 3.5f);
    EXPECT_EQ(q.toiletPrice, 0.5f);
    EXPECT_EQ(q.souvenirPrice, 15);
    EXPECT_EQ(q.money, -1234.5f);
    EXPECT_EQ(q.lastMinuteBalance, -12);
    EXPECT_EQ(q.minuteTimer, 42.5f);
    EXPECT_EQ(q.totalArrivals, 321u);
    EXPECT_EQ(q.parkOpen, 0);
    EXPECT_EQ(q.maxGuests, 2500u);
    EXPECT_EQ(q.arrivalsPerMinute, 55);

    // Indexes of the live guests in the order written; reloaded guest k must equal
    // tracedGuest(live[k]).
    const int live[] = {1, 2, 5, 6, 7, 8};
    ASSERT_EQ(q.guests.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const Guest& a = q.guests[k];
        const Guest want = tracedGuest(live[k]);
        EXPECT_EQ(a.position, want.position);
        EXPECT_EQ(a.yaw, want.yaw);
        EXPECT_EQ(a.walkSpeed, want.walkSpeed);
        EXPECT_EQ(a.lateralOffset, want.lateralOffset);
        EXPECT_EQ(a.needs[4], want.needs[4]);
        EXPECT_EQ(a.money, want.money);
        EXPECT_EQ(a.happiness, want.happiness);
        EXPECT_EQ(a.intensityPreference, want.intensityPreference);
        EXPECT_EQ(a.timeInPark, want.timeInPark);
        EXPECT_EQ(a.visitLength, want.visitLength);
        EXPECT_EQ(a.seed, want.seed);
        // A loaded guest starts afresh.
        EXPECT_EQ(a.state, Walking);
        EXPECT_EQ(a.destination, -1);
        EXPECT_EQ(a.toNode, -1);
        EXPECT_EQ(a.thought, NoThought);
        EXPECT_EQ(a.alive, 1);
    }
}

TEST(GuestsSection, OlderVersionsKeepTheDefaultsOfMissingPrices) {
    // Version 1 carries six prices, and the prices it lacks keep the population's defaults: flat
    // ride 4, ice cream 4 and souvenir 12. Money 1000 and arrival total 77 show that the fields
    // after the short price list still line up.
    std::vector<uint8_t> v1 = head(1, -1, {21, 8, 5, 6, 3, 0});
    appendU64(v1, 0);
    const GuestPopulation a = readBack(v1);
    EXPECT_EQ(a.entryPrice, 21);
    EXPECT_EQ(a.foodPrice, 6);
    EXPECT_EQ(a.toiletPrice, 0);
    EXPECT_EQ(a.flatRidePrice, 4);
    EXPECT_EQ(a.iceCreamPrice, 4);
    EXPECT_EQ(a.souvenirPrice, 12);
    EXPECT_EQ(a.money, 1000);
    EXPECT_EQ(a.totalArrivals, 77u);

    // Version 2 adds toilet, ice cream and souvenir prices after the first six, but still has no
    // flat ride price.
    std::vector<uint8_t> v2 = head(2, -1, {20, 8, 5, 6, 3, 1, 4.5f, 13});
    appendU64(v2, 0);
    const GuestPopulation b = readBack(v2);
    EXPECT_EQ(b.toiletPrice, 1);
    EXPECT_EQ(b.iceCreamPrice, 4.5f);
    EXPECT_EQ(b.souvenirPrice, 13);
    EXPECT_EQ(b.flatRidePrice, 4);
    EXPECT_EQ(b.money, 1000);
}

TEST(GuestsSection, LimitsAndGateRepairs) {
    // Guest limit held to 5000.
    std::vector<uint8_t> big = v3Head(-1, 9000);
    appendU64(big, 0);
    EXPECT_EQ(readBack(big).maxGuests, 5000u);

    // No gate list after the guests: the default node becomes a two-way gate.
    std::vector<uint8_t> noGates = v3Head(3);
    appendU64(noGates, 1);
    appendGuest(noGates, plainGuestFloats());
    const GuestPopulation p = readBack(noGates);
    ASSERT_EQ(p.gates.size(), 1u);
    EXPECT_EQ(p.gates[0].node, 3u);
    EXPECT_EQ(p.gates[0].mode, EntryAndExit);
    EXPECT_EQ(p.guests.size(), 1u);

    // Up to three bytes of trailing data are not a gate list either.
    std::vector<uint8_t> stub = v3Head(-1);
    appendU64(stub, 0);
    stub.insert(stub.end(), {1, 2, 3});
    // The stub is not read as gates, and with a default gate of -1 no gate is made up, so the list
    // stays empty.
    EXPECT_TRUE(readBack(stub).gates.empty());

    // Unknown modes become exit only; gates past 64 are dropped.
    std::vector<uint8_t> many = v3Head(3);
    appendU64(many, 0);
    appendU32(many, 70);
    for (uint32_t i = 0; i < 70; ++i) {
        appendU32(many, 100 + i);
        appendU8(many, i == 0 ? 7 : 1);
    }
    const GuestPopulation m = readBack(many);
    // Gate 0 carries mode 7, which is outside the known modes. The cap keeps the first 64 gates in
    // file order, so the last node kept is 100 + 63 = 163.
    ASSERT_EQ(m.gates.size(), 64u);
    EXPECT_EQ(m.gates[0].mode, ExitOnly);
    EXPECT_EQ(gateModeName(m.gates[0].mode), "Solo salida");
    EXPECT_EQ(m.gates[63].node, 163u);
}

TEST(GuestsSection, DamageMessages) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // Versions 0 and 4, one below and one above the versions the other tests read, are written
    // over the first four bytes of a valid head.
    for (uint32_t version : {0u, 4u}) {
        std::vector<uint8_t> b = v3Head();
        std::memcpy(b.data(), &version, 4);
        appendU64(b, 0);
        cases.push_back({"version", b, "Versión de visitantes no soportada"});
    }
    {
        std::vector<uint8_t> b = v3Head();
        // One guest over the 1,000,000 cap is refused as damage before any record is read.
        appendU64(b, 1000001);
        cases.push_back({"too many guests", b, "Datos de visitantes dañados"});
    }
    {
        // The limit itself is allowed; then the records are simply missing.
        std::vector<uint8_t> b = v3Head();
        appendU64(b, 1000000);
        cases.push_back({"exactly the limit", b, "Datos incompletos"});
    }
    {
        std::vector<uint8_t> b = v3Head();
        appendU64(b, 2);
        appendGuest(b, plainGuestFloats());
        // The second record gets only 40 zero bytes, fewer than a whole record.
        b.resize(b.size() + 40);
        cases.push_back({"cut inside a record", b, "Datos incompletos"});
    }
    {
        std::vector<uint8_t> b = v3Head();
        appendU64(b, 0);
        // Two gates are promised, but the second one stops after its node and lacks its mode byte.
        appendU32(b, 2);
        appendU32(b, 5);
        appendU8(b, 0);
        appendU32(b, 6);
        cases.push_back({"cut inside a gate", b, "Datos incompletos"});
    }
    {
        std::vector<uint8_t> b = v3Head();
        // Cuts the head at 50 bytes, inside the five floats that start at byte 44.
        b.resize(50);
        cases.push_back({"cut in the money block", b, "Datos incompletos"});
    }
    // Puts a bad value into five of the leading floats of a single record, NaN in field 2 and
    // infinity in the others. Each must be refused as damage.
    for (size_t field : {0, 2, 3, 4, 5}) {
        std::vector<float> floats = plainGuestFloats();
        floats[field] = field == 2 ? nan : inf;
        std::vector<uint8_t> b = v3Head();
        appendU64(b, 1);
        appendGuest(b, floats);
        cases.push_back({"non-finite guest placement", b, "Datos de visitantes dañados"});
    }
    // Offset 60 is the fifth float after the prices; offset 73 is the float after the guest limit.
    // Both lie in the head, so the error must come from the head alone.
    for (size_t offset : {4u + 4 + 36 + 16, 4u + 4 + 36 + 24 + 1 + 4}) { // minute timer, arrival rate
        std::vector<uint8_t> b = v3Head();
        std::memcpy(b.data() + offset, &inf, 4);
        appendU64(b, 0);
        cases.push_back({"non-finite timing", b, "Datos de visitantes dañados"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must fail with its message, and no single allocation may reach 64 KiB. A huge
        // count in the data must therefore not size a buffer before its bytes are there.
        testing::resetLargestAllocation();
        EXPECT_THROW_MESSAGE(readBack(c.bytes), c.message);
        EXPECT_LT(testing::largestAllocation(), size_t(1) << 16);
    }
}

} // namespace
} // namespace zlvr::guests

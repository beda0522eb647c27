/*
 * Checks GuestPopulation and Guest on their own, with no running system: the values a new park and
 * a new guest start with, how gates turn into entrance and exit node lists, the live count, and
 * the display-text lookups for values in and past their tables.
 */
#include "guests/GuestPopulation.h"

#include <gtest/gtest.h>

namespace zlvr::guests {
namespace {

TEST(GuestPopulation, NewParkDefaults) {
    const GuestPopulation p;
    EXPECT_EQ(p.defaultGateNode, -1);
    EXPECT_TRUE(p.gates.empty());
    EXPECT_EQ(p.money, 50000.0f);
    const float prices[] = {p.entryPrice, p.coasterPrice,  p.slidePrice,    p.flatRidePrice, p.foodPrice,
                            p.drinkPrice, p.toiletPrice,   p.iceCreamPrice, p.souvenirPrice};
    const float want[] = {20, 8, 5, 4, 6, 3, 0, 4, 12};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(prices[i], want[i]) << "price " << i;
    EXPECT_EQ(p.parkOpen, 1);
    EXPECT_EQ(p.maxGuests, 1500u);
    EXPECT_EQ(p.arrivalsPerMinute, 40.0f);
    EXPECT_EQ(p.liveGuestCount(), 0u);

    const Guest g;
    EXPECT_EQ(g.walkSpeed, 1.3f);
    EXPECT_EQ(g.money, 80.0f);
    EXPECT_EQ(g.visitLength, 900.0f);
    EXPECT_EQ(g.queueDistance, -1.0f);
    EXPECT_EQ(g.crowdFactor, 1.0f);
    EXPECT_EQ(g.obstacleSpeed, 1.0f);
    EXPECT_EQ(g.alive, 1);
    EXPECT_EQ(g.destination, -1);
    EXPECT_EQ(g.fromNode, -1);
}

TEST(GuestPopulation, GateQueries) {
    struct Case {
        int32_t defaultNode;
        std::vector<ParkGate> gates;
        std::vector<uint32_t> entrances, exits;
        int32_t probe;
        bool probeIsExit;
    };
    // With no gates a set default node is both entrance and exit, while -1 gives empty lists and
    // no exit; entry-only and exit-only gates each fill one list.
    const Case cases[] = {
        {7, {}, {7}, {7}, 7, true},
        {-1, {}, {}, {}, -1, false},
        {-1, {{3, EntryOnly}, {9, ExitOnly}}, {3}, {9}, 3, false},
        {-1, {{3, EntryOnly}, {9, ExitOnly}}, {3}, {9}, 9, true},
        // Once a gate exists the default node no longer stands in.
        {5, {{3, ExitOnly}}, {}, {3}, 5, false},
        // A gate without a node is skipped; a both-way gate serves both lists.
        {-1, {{kNoGateNode, EntryAndExit}, {4, EntryAndExit}}, {4}, {4}, 4, true},
    };
    for (const Case& c : cases) {
        GuestPopulation p;
        p.defaultGateNode = c.defaultNode;
        p.gates = c.gates;
        EXPECT_EQ(p.entranceNodes(), c.entrances);
        EXPECT_EQ(p.exitNodes(), c.exits);
        // The probe checks isExitNode against the same rules as exitNodes.
        EXPECT_EQ(p.isExitNode(c.probe), c.probeIsExit) << "node " << c.probe;
    }
}

TEST(GuestPopulation, LiveCountSkipsDeadRecords) {
    GuestPopulation p;
    p.guests.resize(5);
    // Dead records stay in the vector; only the alive flag marks them.
    p.guests[1].alive = 0;
    p.guests[4].alive = 0;
    EXPECT_EQ(p.liveGuestCount(), 3u);
}

TEST(GuestPopulation, DisplayTextsAndTheirEnds) {
    EXPECT_EQ(guestStateName(Boarding), "Subiendo a la atracción");
    // A value past its table gives an empty string rather than failing.
    EXPECT_EQ(guestStateName(6), "");
    EXPECT_EQ(needName(Toilet), "Baño");
    EXPECT_EQ(needName(5), "");
    EXPECT_EQ(gateModeName(ExitOnly), "Solo salida");
    EXPECT_EQ(gateModeName(3), "");
    EXPECT_EQ(thoughtText(NoThought), "");
    EXPECT_EQ(thoughtText(ThinkCrowded), "¡Cuánta gente! No se puede ni andar");
    EXPECT_EQ(thoughtText(17), "");
    EXPECT_EQ(thoughtText(255), "");
}

} // namespace
} // namespace zlvr::guests

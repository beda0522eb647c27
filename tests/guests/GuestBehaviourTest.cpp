/*
 * Drives the guest system through small hand-built parks and checks its choices: which shop or
 * ride a need leads to, when a guest gives up or goes home, how needs grow, and how buying, bins
 * and dropped litter change money, happiness and counters. Most cases build a Street, call
 * refreshWorldCache or one update so the destination list exists, place a guest with guestAt and
 * set its needs by hand. They then call a single step such as chooseDestination, updateLitter or
 * updateGuest, or run the park for some seconds. The longer simulations compare two runs, clean
 * against dirty or two identical builds, to check trends and determinism.
 */
#include "support/GuestPark.h"

#include <gtest/gtest.h>

using namespace zlvr;
using zlvr::testing::GuestPark;

namespace {

// A park closed to arrivals with one straight path from x = 20 to x = 80 at
// z = 50, nodes every 20 m.
struct Street : GuestPark {
    // Path node ids from line, in order from x = 20 to x = 80; both ends are dead ends.
    std::vector<uint32_t> nodes;
    Street() {
        // Zero keeps the gate shut, so the only guests are those placed with guestAt.
        population.parkOpen = 0;
        nodes = line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}, {80, 0, 50}});
    }
};

} // namespace

// [SECTION] Decisions

TEST(GuestDecisions, TheMostUrgentNeedPicksTheShopKind) {
    // Need levels for one guest, with the shop kind and thought the choice must produce.
    struct Case {
        float hunger, thirst, toilet;
        uint8_t shop;
        uint8_t thought;
    };
    // Ties follow a fixed order: hunger and thirst both at 70 lead to drinks (kind 2), an equal
    // toilet need on top leads to toilets (kind 3), and food (kind 1) wins only once hunger is
    // strictly higher, 80 against 70.
    const Case cases[] = {{70, 70, 0, 2, guests::ThinkThirsty},
                          {70, 70, 70, 3, guests::ThinkToilet},
                          {80, 70, 0, 1, guests::ThinkHungry}};
    for (const Case& c : cases) {
        // A fresh park per case, so no guest or destination state carries over between cases.
        Street park;
        park.place(13, {30, 0, 55}); // food
        park.place(14, {50, 0, 55}); // drinks
        park.place(15, {70, 0, 55}); // toilets
        // Builds the destination list from the placed pieces before any choice; the destination
        // indices below index into it.
        park.system->refreshWorldCache();
        const uint32_t g = park.guestAt(park.nodes[0]);
        guests::Guest& guest = park.population.guests[g];
        guest.needs[guests::Hunger] = c.hunger;
        guest.needs[guests::Thirst] = c.thirst;
        guest.needs[guests::Toilet] = c.toilet;
        park.system->chooseDestination(g);
        // ASSERT ends the case before a negative destination could be used as an index.
        ASSERT_GE(guest.destination, 0);
        EXPECT_EQ(park.system->destinations[size_t(guest.destination)].shopKind, c.shop);
        EXPECT_EQ(guest.thought, c.thought);
    }
}

TEST(GuestDecisions, IceCreamServesHungerAndThirst) {
    Street park;
    park.place(16, {50, 0, 55});
    park.system->refreshWorldCache();
    // guestAt runs inside the loop, so each need gets a new guest; hunger alone and thirst alone
    // must both lead to the one ice cream stand, destination 0.
    for (int need : {guests::Hunger, guests::Thirst}) {
        const uint32_t g = park.guestAt(park.nodes[0]);
        park.population.guests[g].needs[need] = 90.0f;
        park.system->chooseDestination(g);
        EXPECT_EQ(park.population.guests[g].destination, 0) << need;
    }
}

TEST(GuestDecisions, RideAboveTheGuestsLimitIsTooExpensive) {
    struct Case {
        float excitement;
        bool chosen;
    };
    // With the flat ride priced at 13, excitement 5.5 is refused and 5.6 accepted, so the guest's
    // limit for this price lies between them.
    for (const Case c : {Case{5.5f, false}, Case{5.6f, true}}) {
        Street park;
        park.population.flatRidePrice = 13.0f;
        guests::RideRuntimeInfo info;
        info.operating = 1;
        info.excitement = c.excitement;
        park.addRide(coasters::FlatRide, {50, 0, 60}, info);
        // One 1/60 s update brings the added ride into the destination list before the guest
        // chooses.
        park.system->update(1.0f / 60.0f);
        const uint32_t g = park.guestAt(park.nodes[0]);
        guests::Guest& guest = park.population.guests[g];
        // Plenty of money and high boredom make the ride wanted, so only the price can block the
        // choice.
        guest.money = 100.0f;
        guest.needs[guests::Boredom] = 80.0f;
        park.system->chooseDestination(g);
        EXPECT_EQ(guest.destination >= 0, c.chosen) << c.excitement;
        if (!c.chosen) {
            EXPECT_EQ(guest.thought, guests::ThinkTooExpensive);
            // A refusal sets a 20 s state timer and costs happiness, leaving 78.
            EXPECT_FLOAT_EQ(guest.stateTimer, 20.0f);
            EXPECT_FLOAT_EQ(guest.happiness, 78.0f);
        }
    }
}

TEST(GuestDecisions, LastRideIsAvoidedUnlessTheOthersAreMuchWorse) {
    Street park;
    guests::RideRuntimeInfo info;
    info.operating = 1;
    park.addRide(coasters::FlatRide, {30, 0, 55}, info);
    park.addRide(coasters::FlatRide, {70, 0, 55}, info);
    park.system->update(1.0f / 60.0f);
    const uint32_t g = park.guestAt(park.nodes[0]);
    guests::Guest& guest = park.population.guests[g];
    // Both rides share the same info, so only distance favours ride 0 at x = 30 over ride 1 at x =
    // 70 for a guest at x = 20; marking ride 0 as the last ride must outweigh that 40 m.
    guest.intensityPreference = 5.0f;
    guest.needs[guests::Boredom] = 80.0f;
    guest.lastRide = 0; // the nearer one
    park.system->chooseDestination(g);
    EXPECT_EQ(guest.destination, 1);
}

TEST(GuestDecisions, NothingToFindMeansAThoughtAndACoolDownStroll) {
    Street park;
    park.system->refreshWorldCache();
    // nodes[1] is a middle node, so the guest has two neighbours to stroll on to.
    const uint32_t g = park.guestAt(park.nodes[1]);
    guests::Guest& guest = park.population.guests[g];
    guest.needs[guests::Hunger] = 90.0f;
    // No shop is placed, so a hunger of 90 finds no destination.
    park.system->chooseDestination(g);
    EXPECT_EQ(guest.thought, guests::ThinkCannotFind);
    EXPECT_FLOAT_EQ(guest.stateTimer, 20.0f);
    EXPECT_NE(guest.toNode, int32_t(park.nodes[1])) << "strolls on to a neighbour";
}

TEST(GuestDecisions, GoingHomeRules) {
    struct Case {
        float happiness, money, boredom, tiredness, time;
        uint8_t thought;
    };
    // Each row trips one rule while the others stay calm: happiness 19, money 0.5 with boredom 71,
    // tiredness 96 (the only row that gives ThinkTired), and 901 s in the park, one past the
    // default visitLength of 900.
    const Case cases[] = {{19, 50, 0, 0, 0, guests::ThinkGoingHome},
                          {80, 0.5f, 71, 0, 0, guests::ThinkGoingHome},
                          {80, 50, 0, 96, 0, guests::ThinkTired},
                          {80, 50, 0, 0, 901, guests::ThinkGoingHome}};
    for (const Case& c : cases) {
        Street park;
        // Gives the guest an exit to walk to; without one a leaving guest vanishes at its next
        // node, as the following case checks.
        park.population.defaultGateNode = int32_t(park.nodes[0]);
        park.system->refreshWorldCache();
        const uint32_t g = park.guestAt(park.nodes[2]);
        guests::Guest& guest = park.population.guests[g];
        guest.happiness = c.happiness;
        guest.money = c.money;
        guest.needs[guests::Boredom] = c.boredom;
        guest.needs[guests::Tiredness] = c.tiredness;
        guest.timeInPark = c.time;
        park.system->chooseDestination(g);
        EXPECT_EQ(guest.state, guests::Leaving);
        EXPECT_EQ(guest.thought, c.thought);
        // From x = 60 to the gate at x = 20 is 40 m, about 31 s at 1.3 m/s, so 60 s leaves time to
        // walk out.
        park.run(60.0f);
        EXPECT_FALSE(guest.alive) << "walked out through the gate";
        // Exactly one departure, counted as happy or unhappy but not both.
        EXPECT_EQ(park.system->leftHappy + park.system->leftUnhappy, 1u);
    }
}

TEST(GuestDecisions, LeavingGuestsVanishAtTheNextNodeWithoutExits) {
    Street park;
    park.system->refreshWorldCache();
    const uint32_t g = park.guestAt(park.nodes[1]);
    guests::Guest& guest = park.population.guests[g];
    // Forced into Leaving with no gate and the default node at -1, so no exit node exists.
    guest.state = guests::Leaving;
    guest.position = {35, 0, 50};
    guest.toNode = int32_t(park.nodes[1]);
    // Reaching toNode with no exit anywhere removes the guest at once.
    park.system->advancePathNode(g);
    EXPECT_FALSE(guest.alive);
}

TEST(GuestDecisions, DeadEndTakesTheOnlyNeighbour) {
    Street park;
    park.system->refreshWorldCache();
    const uint32_t g = park.guestAt(park.nodes[0]);
    // Under headingOf's atan2(x, z), a yaw of -π/2 points along -x, past the end at x = 20.
    park.population.guests[g].yaw = -1.5707964f; // facing away from the path
    park.system->wander(g);
    EXPECT_EQ(park.population.guests[g].toNode, int32_t(park.nodes[1]));
}

// [SECTION] Needs, shops and litter

TEST(GuestNeeds, RatesFollowStateAndSeed) {
    guests::Guest riding;
    riding.state = guests::OnRide;
    riding.seed = 0x0000FF00u; // byte 1 at 255: hunger and toilet factor 1.2
    // Sixty one-second steps, a minute spent riding.
    for (int i = 0; i < 60; ++i) guests::updateNeeds(riding, 1.0f);
    // Boredom does not grow while riding.
    EXPECT_FLOAT_EQ(riding.needs[guests::Boredom], 0.0f);
    EXPECT_NEAR(riding.needs[guests::Tiredness], 1.2f, 1e-4f);
    // Per second the expectations come to tiredness 0.02, hunger 0.24 = 0.2 × 1.2 and toilet 0.12
    // = 0.1 × 1.2, the seed's factor scaling hunger and toilet only.
    EXPECT_NEAR(riding.needs[guests::Hunger], 14.4f, 1e-3f);
    EXPECT_NEAR(riding.needs[guests::Toilet], 7.2f, 1e-3f);
    EXPECT_NEAR(riding.timeInPark, 60.0f, 1e-4f);

    guests::Guest content;
    content.happiness = 50.0f;
    // With default needs one 60 s step raises happiness by 3, 0.05 per second.
    guests::updateNeeds(content, 60.0f);
    EXPECT_NEAR(content.happiness, 53.0f, 1e-3f);

    guests::Guest miserable;
    miserable.happiness = 50.0f;
    // Needs 0 and 1 at 90 turn the drift negative: 14.4 lost in 60 s, 0.24 per second.
    miserable.needs[0] = miserable.needs[1] = 90.0f;
    guests::updateNeeds(miserable, 60.0f);
    EXPECT_NEAR(miserable.happiness, 50.0f - 14.4f, 1e-3f);
}

TEST(GuestShopping, HungryGuestWalksBuysAndCarriesAWrapper) {
    Street park;
    park.place(13, {50, 0, 55});
    park.system->refreshWorldCache();
    const uint32_t g = park.guestAt(park.nodes[0]);
    guests::Guest& guest = park.population.guests[g];
    guest.needs[guests::Hunger] = 90.0f;
    // Enough for one meal at the default food price of 6.
    guest.money = 20.0f;
    // 40 s covers the walk of about 30 m to the stall and the stay at its counter.
    park.run(40.0f);
    EXPECT_EQ(park.system->purchases, 1u);
    // 20 − 6 = 14, and the same 6 is added to the park's income.
    EXPECT_FLOAT_EQ(guest.money, 14.0f);
    EXPECT_FLOAT_EQ(park.population.totalIncome, 6.0f);
    EXPECT_EQ(park.system->destinations[0].customers, 1u);
    EXPECT_LT(guest.needs[guests::Hunger], 30.0f);
    // A positive litterTimer means the guest now carries a wrapper to drop or bin.
    EXPECT_GT(guest.litterTimer, 0.0f);
    EXPECT_GT(park.system->thoughtCounts[guests::ThinkTasty], 0.0f);
}

TEST(GuestShopping, DrinksFillTheToiletNeedToTheTop) {
    Street park;
    park.place(14, {50, 0, 55});
    park.system->refreshWorldCache();
    const uint32_t g = park.guestAt(park.nodes[0]);
    guests::Guest& guest = park.population.guests[g];
    // headTo sends the guest to destination 0 with no need choosing it.
    ASSERT_TRUE(park.system->headTo(g, 0));
    park.run(40.0f);
    // Put back into the shop with the timer almost out, so the next updateGuest ends the visit and
    // applies the drink's effects.
    guest.needs[guests::Toilet] = 90.0f;
    guest.state = guests::Shopping;
    guest.destination = 0;
    guest.stateTimer = 0.001f;
    park.system->updateGuest(g, 0.01f);
    EXPECT_FLOAT_EQ(guest.needs[guests::Thirst], 0.0f);
    // Toilet started at 90 and ends at the top, 100, not beyond.
    EXPECT_FLOAT_EQ(guest.needs[guests::Toilet], 100.0f);
}

TEST(GuestLitter, TheFirstBinInReachDecidesEvenWhenFull) {
    Street park;
    park.place(11, {30, 0, 53}); // first in the list, full
    park.place(11, {31, 0, 53}); // room, but second
    park.system->refreshWorldCache();
    // Bin 0 at 12 is full while only small bins are researched.
    park.management.binFill[0] = 12.0f;
    const uint32_t g = park.guestAt(park.nodes[0]);
    guests::Guest& guest = park.population.guests[g];
    // Within reach of both bins, 3 m off at x = 30 and x = 31.
    guest.position = {30, 0, 50};
    // The map is emptied so that any entry the next call writes for bin 0 would show.
    park.management.binFill.erase(0);
    park.system->updateLitter(g, 1.0f);
    EXPECT_TRUE(park.management.binFill.empty()) << "carrying nothing, nothing goes in";
    park.management.binFill[0] = 12.0f;
    guest.litterTimer = 5.0f;
    // Now carrying litter: bin 0 comes first and is full, so the guest keeps its litter and bin 1
    // is never tried.
    park.system->updateLitter(g, 1.0f);
    EXPECT_FLOAT_EQ(guest.litterTimer, 4.0f) << "kept";
    // Bin 1 has room yet gets no entry.
    EXPECT_EQ(park.management.binFill.count(1), 0u);

    park.management.researchDone[0] = 1; // large bins take 24
    // Same bin under the larger limit: the litter goes in, bringing it from 12 to 13.
    park.system->updateLitter(g, 1.0f);
    EXPECT_FLOAT_EQ(guest.litterTimer, 0.0f);
    EXPECT_FLOAT_EQ(park.management.binFill[0], 13.0f);
    EXPECT_EQ(park.management.litterBinned, 1u);
}

TEST(GuestLitter, WrappersAndSicknessEndOnTheGroundAndDirtUpsetsGuests) {
    Street park;
    park.system->refreshWorldCache();
    const uint32_t g = park.guestAt(park.nodes[1]);
    guests::Guest& guest = park.population.guests[g];
    // Both timers run out within this 1 s step, so a wrapper and then a vomit stain are dropped in
    // that order; the dirt timer of 5 only falls to 4.
    guest.litterTimer = 0.5f;
    guest.vomitTimer = 0.5f;
    guest.dirtCheckTimer = 5.0f;
    park.system->updateLitter(g, 1.0f);
    EXPECT_EQ(park.management.litter.count, 2u);
    EXPECT_EQ(park.management.litterDropped, 2u);
    EXPECT_FLOAT_EQ(guest.happiness, 72.0f);
    EXPECT_EQ(park.management.litter.items[0].kind, management::Wrapper);
    EXPECT_EQ(park.management.litter.items[1].kind, management::VomitStain);

    // A third item close by, so the next look sees three: 3 × 0.6 = 1.8 off happiness.
    park.management.litter.add({41, 0, 50}, 0, 0, 0.0f);
    guest.dirtCheckTimer = 0.1f;
    park.system->updateLitter(g, 1.0f);
    EXPECT_EQ(guest.thought, guests::ThinkDirtyPark);
    EXPECT_NEAR(guest.happiness, 72.0f - 1.8f, 1e-4f);
    // The next look comes at least 2 s later.
    EXPECT_GE(guest.dirtCheckTimer, 2.0f);
}

TEST(GuestLitter, StandingInALitterPileCostsOneHitPerDirtThought) {
    Street park;
    park.system->refreshWorldCache();
    // Ten items from x = 39 to 40.8 at z = 51, around nodes[1] where the guest stands.
    for (int k = 0; k < 10; ++k) park.management.litter.add({39.0f + 0.2f * float(k), 0, 51}, 0, 0, 0.0f);
    const uint32_t g = park.guestAt(park.nodes[1]);
    guests::Guest& guest = park.population.guests[g];
    const float dt = 1.0f / 60.0f;
    int hits = 0;
    // One minute at 60 steps per second, needs and litter stepped together.
    for (int i = 0; i < 60 * 60; ++i) {
        const float before = guest.happiness;
        guests::updateNeeds(guest, dt);
        park.system->updateLitter(g, dt);
        // A drop of more than 1 in one step counts as a dirt hit; needs alone move happiness by
        // thousandths per 1/60 s step, 0.24 per second even with two needs at 90.
        hits += guest.happiness < before - 1.0f ? 1 : 0;
        EXPECT_TRUE(guest.happiness >= before - 6.0f - 1e-3f) << "one hit is 0.6 per item, ten items at most";
    }
    // The thought shows for 8 s and the next look comes 2 to 3 s later.
    EXPECT_GE(hits, 5);
    EXPECT_LE(hits, 7);
    EXPECT_GT(guest.happiness, 20.0f) << "a minute in the mess must not send a guest home";
    EXPECT_LT(guest.happiness, 80.0f - 25.0f) << "the mess still hurts";
    EXPECT_EQ(guest.thought, guests::ThinkDirtyPark);
}

TEST(GuestLitter, ADirtyParkLosesGuestsFasterThanACleanOne) {
    struct Result {
        uint32_t rides, leftUnhappy;
        float happiness;
    };
    // Runs one gated park with a water slide for 600 s at 30 arrivals per minute, optionally with
    // 12 litter items strewn over the path from x = 36 to 43.7 near the second node.
    auto simulate = [](bool dirty) {
        GuestPark park;
        const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}, {80, 0, 50}});
        park.population.defaultGateNode = int32_t(nodes[0]);
        park.population.arrivalsPerMinute = 30.0f;
        guests::RideRuntimeInfo info;
        info.operating = 1;
        info.trackLength = 45.0f;
        info.dispatchInterval = 2.0f;
        info.excitement = 5.0f;
        park.addRide(coasters::WaterSlide, {80, 0, 56}, info);
        if (dirty)
            for (int k = 0; k < 12; ++k)
                park.management.litter.add({36.0f + 0.7f * float(k), 0, 49.0f + float(k % 3)}, 0, 0, 0.0f);
        park.run(600.0f);
        // Rides taken, unhappy departures and the system's average happiness at the end.
        return Result{park.system->ridesTaken, park.system->leftUnhappy, park.system->averageHappiness};
    };
    const Result clean = simulate(false), dirty = simulate(true);
    // Dirt must cost more than 3 points of average happiness.
    EXPECT_LT(dirty.happiness, clean.happiness - 3.0f);
    EXPECT_GT(dirty.leftUnhappy, clean.leftUnhappy);
    EXPECT_GT(dirty.rides, clean.rides / 2) << "a dirty park still gets its guests riding";
}

TEST(GuestSimulation, SameSeedAndParkGiveTheSameGuests) {
    // Builds the same layout into a given park: a path that doglegs through (60, 70), a spur north
    // from (40, 50), food, drinks, a bin and a flat ride, with 400 arrivals per minute to fill it
    // quickly.
    auto build = [](GuestPark& park) {
        const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}, {60, 0, 70}, {80, 0, 50}});
        park.line({{40, 0, 50}, {40, 0, 80}});
        park.population.defaultGateNode = int32_t(nodes[0]);
        park.place(13, {50, 0, 55});
        park.place(14, {40, 0, 70});
        park.place(11, {45, 0, 52});
        guests::RideRuntimeInfo info;
        info.operating = 1;
        park.addRide(coasters::FlatRide, {70, 0, 60}, info);
        park.population.arrivalsPerMinute = 400.0f;
    };
    GuestPark a, b;
    build(a);
    build(b);
    // Two separate parks stepped the same 120 s; randomness shared between parks or taken from the
    // clock would make them differ.
    a.run(120.0f);
    b.run(120.0f);
    ASSERT_GT(a.population.guests.size(), 20u);
    ASSERT_EQ(a.population.guests.size(), b.population.guests.size());
    for (size_t i = 0; i < a.population.guests.size(); ++i) {
        // Exact equality, not a tolerance: positions and money must match bit for bit.
        EXPECT_EQ(a.population.guests[i].position, b.population.guests[i].position);
        EXPECT_EQ(a.population.guests[i].money, b.population.guests[i].money);
    }
    EXPECT_EQ(a.population.money, b.population.money);
    EXPECT_EQ(a.system->guestsInPark, b.system->guestsInPark);
    EXPECT_NE(a.population.guests[0].position, a.paths.nodes[0].position) << "guests walked off";
}

// Guests arriving through the gate of parks whose only attractions are shops:
// their boredom outgrows every other need and nothing serves it, yet the
// shops must still sell. One stall faces the path from across it; the other
// layout is the self-test's, 10 m off an avenue and behind a short spur.
TEST(GuestShopping, ShopsBesidePathsSellToArrivingGuestsWithNothingForBoredom) {
    struct Shop {
        uint16_t piece;
        glm::vec3 position;
        float yaw;
    };
    struct Case {
        std::vector<std::vector<glm::vec3>> lines; // the first starts at the gate
        std::vector<Shop> shops;
    };
    const float pi = 3.14159265f;
    // The first case has one food stall 4.5 m off an x-axis path, turned by π; in the second, a
    // branch leaves the avenue at (60, 100) and ends in a short spur at (116, 106), with food,
    // drinks and toilets around it.
    const Case cases[] = {
        {{{{20, 0, 50}, {60, 0, 50}, {100, 0, 50}, {140, 0, 50}}}, {{13, {60, 0, 54.5f}, pi}}},
        {{{{60, 0, 60}, {60, 0, 100}, {60, 0, 136}, {85.43f, 0, 136}, {116, 0, 136}, {157, 0, 136}},
          {{60, 0, 100}, {116, 0, 100}, {116, 0, 106}}},
         {{13, {108, 0, 126}, 0.0f}, {14, {124, 0, 126}, 0.0f}, {15, {116, 0, 115}, pi}}},
    };
    for (const Case& c : cases) {
        GuestPark park;
        for (const auto& points : c.lines) {
            const auto nodes = park.line(points);
            // Only the first line's first node becomes the gate, since later lines find it already
            // set.
            if (park.population.defaultGateNode < 0) park.population.defaultGateNode = int32_t(nodes[0]);
        }
        for (const Shop& shop : c.shops) park.place(shop.piece, shop.position, shop.yaw);
        // Six minutes at 20 ticks per second.
        park.run(360.0f, 1.0f / 20.0f);
        // Each placed shop became exactly one destination.
        ASSERT_EQ(park.system->destinations.size(), c.shops.size());
        for (const guests::Destination& d : park.system->destinations) {
            EXPECT_GE(d.nodeA, 0) << d.name << " is reachable";
            EXPECT_GT(d.customers, 0u) << d.name << " sells";
            if (d.shopKind == buildings::kShopFood) EXPECT_GT(d.customers, 10u) << "hungry guests find the food";
        }
        EXPECT_GT(park.system->purchases, 5u);
    }
}

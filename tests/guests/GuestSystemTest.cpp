/*
 * Checks the guest system's per-frame upkeep, its cache of destinations, its routing over path
 * nodes and its arrivals at the gate, each test building a GuestPark with straight paths, placed
 * shops and rides. Most tests close the park (parkOpen = 0) so arrivals cannot add guests, then
 * call refreshWorldCache or update to build destinations before inspecting them. Routing tests
 * read distance fields and call nextNodeToward or headTo directly; arrival tests set a gate node
 * and drive spawnArrivals or spawnGuest, checking the arrival credit, park money and reuse of dead
 * guest records.
 */
#include "support/GuestPark.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zlvr;
using zlvr::testing::GuestPark;

namespace {

// Only operating is set; an info with operating false stands for a closed or broken ride, which
// upkeep treats as free.
guests::RideRuntimeInfo operatingInfo(bool operating) {
    guests::RideRuntimeInfo info;
    info.operating = operating;
    return info;
}

} // namespace

// [SECTION] Frame

TEST(GuestSystemFrame, MinuteUpkeepChargesShopsAndOperatingRidesOnly) {
    // One shop and two rides, one not operating; after 61 s exactly one minute of upkeep, 29 in
    // all, has been charged, the minute's balance is the 7 income minus that 29, and the income
    // counter is reset for the next minute.
    GuestPark park;
    park.population.parkOpen = 0;
    park.line({{20, 0, 50}, {80, 0, 50}});
    park.place(13, {50, 0, 55});
    park.addRide(coasters::FlatRide, {50, 0, 80}, operatingInfo(true));
    park.addRide(coasters::FlatRide, {70, 0, 80}, operatingInfo(false)); // closed or broken: free
    park.population.incomeThisMinute = 7.0f;
    park.run(61.0f);
    EXPECT_FLOAT_EQ(park.population.money, 50000.0f - 29.0f);
    EXPECT_FLOAT_EQ(park.population.lastMinuteBalance, 7.0f - 29.0f);
    EXPECT_FLOAT_EQ(park.population.incomeThisMinute, 0.0f);

    // A park with no destinations pays nothing, so its minute balance is just the 7 income.
    GuestPark empty;
    empty.population.parkOpen = 0;
    empty.population.incomeThisMinute = 7.0f;
    empty.run(61.0f);
    EXPECT_FLOAT_EQ(empty.population.lastMinuteBalance, 7.0f) << "no destinations, no upkeep";
}

// Thought counts decay exponentially with a four-minute time constant: 60 s leaves exp(−60 / 240)
// = exp(−0.25) of the count, and 240 s in total leaves exp(−1).
TEST(GuestSystemFrame, ThoughtCountersDecayOverFourMinutes) {
    GuestPark park;
    park.population.parkOpen = 0;
    park.system->thoughtCounts[3] = 1.0f;
    park.run(60.0f);
    EXPECT_NEAR(park.system->thoughtCounts[3], std::exp(-0.25f), 1e-3f);
    park.run(180.0f);
    EXPECT_NEAR(park.system->thoughtCounts[3], std::exp(-1.0f), 1e-3f);
}

// Removing the only segment strands the guest; the next update kills it without adding to either
// leaving counter, drops the in-park count to zero and puts its index on freeSlots for reuse.
TEST(GuestSystemFrame, RemovingTheLastPathRemovesGuestsWithoutCountingThemAsLeft) {
    GuestPark park;
    park.population.parkOpen = 0;
    const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}});
    const uint32_t g = park.guestAt(nodes[0]);
    park.system->update(1.0f / 60.0f);
    ASSERT_TRUE(park.population.guests[g].alive);
    park.paths.removeSegment(0);
    park.system->update(1.0f / 60.0f);
    EXPECT_FALSE(park.population.guests[g].alive);
    EXPECT_EQ(park.system->leftHappy + park.system->leftUnhappy, 0u);
    EXPECT_EQ(park.system->guestsInPark, 0u);
    EXPECT_EQ(park.system->freeSlots, std::vector<uint32_t>{g});
}

// Invalidating the cache empties every ride queue, so a queued guest is reset to Walking with no
// destination.
TEST(GuestSystemFrame, InvalidatingTheCacheSendsQueuersBackToWalking) {
    GuestPark park;
    park.population.parkOpen = 0;
    const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}});
    park.addRide(coasters::FlatRide, {40, 0, 60}, operatingInfo(true));
    park.system->update(1.0f / 60.0f);
    const uint32_t g = park.guestAt(nodes[1]);
    ASSERT_TRUE(park.system->placeInQueue(g, 0));
    park.system->invalidateWorldCache();
    park.system->update(1.0f / 60.0f);
    const guests::Guest& guest = park.population.guests[g];
    EXPECT_EQ(guest.state, guests::Walking);
    EXPECT_EQ(guest.destination, -1);
    EXPECT_TRUE(park.system->destinations[0].queue.empty());
}

// [SECTION] Destinations

TEST(GuestDestinations, ShopsTooFarFromEveryPathAreListedButUnreachable) {
    // Both shops lie beyond the 1.5 m half width of the 3 m path, one by 11.9 m and one by 12.1 m;
    // only the first gets a path node, its access point lands on the path centreline at x = 50,
    // and the second stays listed with nodeA = −1.
    GuestPark park;
    park.line({{20, 0, 50}, {80, 0, 50}}, 3.0f);
    park.place(13, {50, 0, 50 + 1.5f + 11.9f});
    park.place(14, {60, 0, 50 + 1.5f + 12.1f});
    park.system->refreshWorldCache();
    ASSERT_EQ(park.system->destinations.size(), 2u);
    const guests::Destination& near = park.system->destinations[0];
    EXPECT_EQ(near.shopKind, 1);
    EXPECT_GE(near.nodeA, 0);
    EXPECT_NEAR(near.accessPoint.x, 50.0f, 1e-4f);
    EXPECT_NEAR(near.accessPoint.z, 50.0f, 1e-4f);
    EXPECT_EQ(park.system->destinations[1].nodeA, -1);
}

// Facing the path, the shop is approached by a single point level with its service point; facing
// away, the approach takes three points, the first two along one side and the last past z = 60 in
// front of the counter.
TEST(GuestDestinations, ApproachPathGoesRoundTheShopFromBehind) {
    GuestPark park;
    park.line({{20, 0, 50}, {80, 0, 50}});
    park.place(13, {40, 0, 60}, 3.14159265f); // counter faces the path
    park.place(13, {60, 0, 60}, 0.0f);        // counter faces away
    park.system->refreshWorldCache();
    const guests::Destination& front = park.system->destinations[0];
    const guests::Destination& back = park.system->destinations[1];
    ASSERT_EQ(front.approachPath.size(), 1u);
    EXPECT_NEAR(front.approachPath[0].x, front.servicePoint.x, 1e-3f);
    ASSERT_EQ(back.approachPath.size(), 3u);
    EXPECT_GT(back.approachPath[2].z, 60.0f) << "ends in front of the counter";
    EXPECT_NEAR(back.approachPath[0].x, back.approachPath[1].x, 1e-3f) << "along one side";
}

// An entrance 2.9 m from a node gets a queue line and one 3.1 m away does not, but both rides stay
// reachable through the nearest segment.
TEST(GuestDestinations, RideEntranceFindsItsNodeWithinThreeMetres) {
    struct Case {
        float offset;
        bool queueLine;
    };
    for (const Case c : {Case{2.9f, true}, Case{3.1f, false}}) {
        GuestPark park;
        park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}});
        guests::RideRuntimeInfo info;
        info.hasStation = 1;
        info.entrancePoint = {40, 0, 50 + c.offset};
        park.addRide(coasters::FlatRide, {40, 0, 70}, info);
        park.system->refreshWorldCache();
        const guests::Destination& d = park.system->destinations[0];
        EXPECT_EQ(d.hasQueueLine != 0, c.queueLine) << c.offset;
        EXPECT_GE(d.nodeA, 0) << "the fallback still reaches it by the nearest segment";
    }
}

// The queue line follows the path from the entrance at z = 50 through 40 and 30 and stops at z =
// 20, where the cross path meets it, giving four points.
TEST(GuestDestinations, QueueLineWithoutStagesStopsAtTheFirstJunction) {
    GuestPark park;
    park.line({{40, 0, 50}, {40, 0, 40}, {40, 0, 30}, {40, 0, 20}});
    park.line({{30, 0, 20}, {40, 0, 20}, {50, 0, 20}});
    guests::RideRuntimeInfo info;
    info.hasStation = 1;
    info.entrancePoint = {40, 0, 50};
    park.addRide(coasters::FlatRide, {40, 0, 70}, info);
    park.system->refreshWorldCache();
    const guests::Destination& d = park.system->destinations[0];
    ASSERT_EQ(d.queuePath.size(), 4u);
    EXPECT_EQ(d.queuePath.back(), glm::vec3(40, 0, 20));
}

// Removing the shop and placing it 1 m away yields a new destination with no customers, and the
// guest heading there loses both destination and target node.
TEST(GuestDestinations, MovingAShopStartsItAfreshAndSendsItsGuestsWalking) {
    GuestPark park;
    park.population.parkOpen = 0;
    const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}});
    const uint32_t shop = park.place(13, {55, 0, 55});
    park.system->refreshWorldCache();
    park.system->destinations[0].customers = 5;
    const uint32_t g = park.guestAt(nodes[0]);
    ASSERT_TRUE(park.system->headTo(g, 0));
    park.objects.removeAt(shop);
    park.place(13, {56, 0, 55});
    park.system->refreshWorldCache();
    ASSERT_EQ(park.system->destinations.size(), 1u);
    EXPECT_EQ(park.system->destinations[0].customers, 0u);
    EXPECT_EQ(park.population.guests[g].destination, -1);
    EXPECT_EQ(park.population.guests[g].targetNode, -1);

    // An unchanged shop keeps its takings through a rebuild.
    park.system->destinations[0].income = 12.0f;
    // Placing an unrelated object forces a rebuild, yet the unchanged shop keeps the income set on
    // it.
    park.place(9, {30, 0, 40});
    park.system->refreshWorldCache();
    EXPECT_FLOAT_EQ(park.system->destinations[0].income, 12.0f);
}

// Shop prices (kind 0) go by shopKind 1–5 as 6, 3, 0, 4, 12, and shopKind 0 is free; kinds 1, 2
// and 3 cost 8, 5 and 4 whatever the shop kind.
TEST(GuestDestinations, PricesFollowShopAndRideKinds) {
    GuestPark park;
    guests::Destination d;
    const struct {
        uint8_t kind, shop;
        float price;
    } cases[] = {{0, 1, 6}, {0, 2, 3}, {0, 3, 0}, {0, 4, 4}, {0, 5, 12}, {0, 0, 0}, {1, 0, 8}, {2, 0, 5}, {3, 0, 4}};
    for (const auto& c : cases) {
        d.kind = c.kind;
        d.shopKind = c.shop;
        EXPECT_FLOAT_EQ(park.system->priceOf(d), c.price) << int(c.kind) << " " << int(c.shop);
    }
}

// [SECTION] Routing

TEST(GuestRouting, UnconnectedNodesCannotBeRoutedTo) {
    // The two lines share no node, so the field from a[0] marks b as unreachable with no next hop,
    // and headTo refuses while leaving the guest's destination and toNode untouched.
    GuestPark park;
    const auto a = park.line({{20, 0, 50}, {40, 0, 50}});
    const auto b = park.line({{20, 0, 90}, {40, 0, 90}});
    park.place(13, {30, 0, 55});
    park.system->refreshWorldCache();
    const guests::DistanceField& f = park.system->distanceField(a[0]);
    EXPECT_EQ(f.dist[b[0]], guests::kUnreachable);
    EXPECT_EQ(f.next[b[1]], -1);
    EXPECT_FLOAT_EQ(f.dist[a[1]], 20.0f);
    const uint32_t g = park.guestAt(b[0]);
    const guests::Guest before = park.population.guests[g];
    EXPECT_FALSE(park.system->headTo(g, 0));
    EXPECT_EQ(park.population.guests[g].destination, before.destination);
    EXPECT_EQ(park.population.guests[g].toNode, before.toNode);
}

// From the junction both branches to the target are the same length; traffic 1.0 on the lower edge
// makes the upper branch win in all 20 draws.
TEST(GuestRouting, CrowdedBranchLosesAgainstAnEmptyOneWhateverTheDraw) {
    GuestPark park;
    const auto tail = park.line({{30, 0, 50}, {50, 0, 50}});
    const auto upper = park.line({{50, 0, 50}, {60, 0, 60}, {70, 0, 50}});
    const auto lower = park.line({{50, 0, 50}, {60, 0, 40}, {70, 0, 50}});
    park.system->refreshWorldCache();
    const uint32_t junction = tail[1], target = upper[2];
    const guests::DistanceField field = park.system->distanceField(target);
    // Traffic is keyed by the edge between the junction and the lower branch's middle node.
    park.system->edgeTraffic[guests::GuestSystem::edgeKey(junction, lower[1])] = 1.0f;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(park.system->nextNodeToward(field, int32_t(junction), int32_t(tail[0])), int32_t(upper[1]));

    // On a straight path no number is drawn.
    const std::mt19937 before = park.system->rng;
    // Only one way forward exists here, so the generator must be left unchanged, which the
    // by-value comparison of rng checks.
    EXPECT_EQ(park.system->nextNodeToward(field, int32_t(upper[1]), int32_t(junction)), int32_t(target));
    EXPECT_TRUE(park.system->rng == before);
}

// The shop's access segment runs 60→80; a guest at x = 30 walking toward nodes[1] is given
// nodes[2], the segment end nearer along the path, and keeps its current toNode.
TEST(GuestRouting, HeadToWalksTheNearerEndTowardTheAccessNode) {
    GuestPark park;
    const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}, {80, 0, 50}});
    park.place(13, {75, 0, 55}); // on the segment 60..80
    park.system->refreshWorldCache();
    guests::Guest& g = park.population.guests[park.guestAt(nodes[0])];
    g.toNode = int32_t(nodes[1]);
    g.position = {30, 0, 50};
    ASSERT_TRUE(park.system->headTo(0, 0));
    EXPECT_EQ(g.targetNode, int32_t(nodes[2]));
    EXPECT_EQ(g.toNode, int32_t(nodes[1]));
    EXPECT_EQ(g.atDestination, 0);

    // Once the guest is on the access segment itself it heads straight for the access point
    // instead of a node.
    g.fromNode = int32_t(nodes[3]);
    g.toNode = int32_t(nodes[2]);
    ASSERT_TRUE(park.system->headTo(0, 0));
    EXPECT_EQ(g.atDestination, 1) << "already on the access segment";
    EXPECT_EQ(g.waypoint, park.system->destinations[0].accessPoint);
}

// [SECTION] Arrivals

TEST(GuestArrivals, CreditGrowsWithWhatTheParkOffers) {
    // Arrival credit accrues at 0.2 per second in an empty park and 0.8 with two rides and four
    // shops, so after 0.5 s it holds 0.1 or 0.4; maxGuests = 0 lets none of it be spent.
    struct Case {
        int rides, shops;
        float perSecond;
    };
    for (const Case c : {Case{0, 0, 0.2f}, Case{2, 4, 0.8f}}) {
        GuestPark park;
        park.population.defaultGateNode = int32_t(park.line({{10, 0, 50}, {200, 0, 50}})[0]);
        park.population.maxGuests = 0; // nobody enters: the credit is read before spending
        for (int r = 0; r < c.rides; ++r)
            park.addRide(coasters::FlatRide, {50.0f + 20 * r, 0, 60}, operatingInfo(true));
        for (int s = 0; s < c.shops; ++s) park.place(14, {100.0f + 10 * s, 0, 55});
        park.system->refreshWorldCache();
        park.system->spawnArrivals(0.5f);
        EXPECT_NEAR(park.system->arrivalCredit, c.perSecond * 0.5f, 1e-5f);
    }
}

// A closed park or a gate that only lets guests out admits nobody, and the 0.5 credit neither
// grows nor is spent over 30 s.
TEST(GuestArrivals, NobodyComesThroughAClosedParkOrExitOnlyGates) {
    for (int variant = 0; variant < 2; ++variant) {
        GuestPark park;
        const auto nodes = park.line({{10, 0, 50}, {60, 0, 50}});
        if (variant == 0) {
            park.population.defaultGateNode = int32_t(nodes[0]);
            park.population.parkOpen = 0;
        } else {
            park.population.gates.push_back({nodes[0], guests::ExitOnly});
        }
        park.system->arrivalCredit = 0.5f;
        park.run(30.0f);
        EXPECT_FLOAT_EQ(park.system->arrivalCredit, 0.5f);
        EXPECT_EQ(park.population.totalArrivals, 0u);
    }
}

// An entry price of 150 is above every guest's budget, so all 5 credits are used up on refusals,
// nobody is added and the park's money stays at 50000.
TEST(GuestArrivals, EntryAboveEveryBudgetRefusesEveryoneButSpendsTheCredit) {
    GuestPark park;
    park.population.defaultGateNode = int32_t(park.line({{10, 0, 50}, {60, 0, 50}})[0]);
    park.population.entryPrice = 150.0f;
    park.system->arrivalCredit = 5.0f;
    park.system->spawnArrivals(0.0f);
    EXPECT_LT(park.system->arrivalCredit, 1.0f);
    EXPECT_TRUE(park.population.guests.empty());
    EXPECT_EQ(park.population.totalArrivals, 0u);
    EXPECT_FLOAT_EQ(park.population.money, 50000.0f);
}

// Reaching the limit of two admits two and zeroes the credit instead of carrying the rest over.
TEST(GuestArrivals, GuestLimitResetsTheCredit) {
    GuestPark park;
    park.population.defaultGateNode = int32_t(park.line({{10, 0, 50}, {60, 0, 50}})[0]);
    park.population.maxGuests = 2;
    park.system->arrivalCredit = 5.0f;
    park.system->spawnArrivals(0.0f);
    EXPECT_EQ(park.population.liveGuestCount(), 2u);
    EXPECT_FLOAT_EQ(park.system->arrivalCredit, 0.0f);
}

// Entry costs 20: park money and total income rise by 20, and the guest's remaining money lies in
// [20, 130), its walk speed in [1.1, 1.6) and every need below 30.
TEST(GuestArrivals, AdmittedGuestPaysEntryAndStartsAtTheGate) {
    GuestPark park;
    const auto nodes = park.line({{10, 0, 50}, {60, 0, 50}});
    park.population.defaultGateNode = int32_t(nodes[0]);
    const uint32_t g = park.system->spawnGuest();
    ASSERT_NE(g, ~0u);
    const guests::Guest& guest = park.population.guests[g];
    EXPECT_EQ(guest.position, park.paths.nodes[nodes[0]].position);
    EXPECT_EQ(guest.fromNode, int32_t(nodes[0]));
    EXPECT_GE(guest.money, 40.0f - 20.0f);
    EXPECT_LT(guest.money, 150.0f - 20.0f);
    EXPECT_FLOAT_EQ(park.population.money, 50020.0f);
    EXPECT_FLOAT_EQ(park.population.totalIncome, 20.0f);
    EXPECT_GE(guest.walkSpeed, 1.1f);
    EXPECT_LT(guest.walkSpeed, 1.6f);
    for (float n : guest.needs) EXPECT_LT(n, 30.0f);
}

// Killing guests 0 and 2 and invalidating collects free slots as [0, 2]; spawns take from the
// back, giving 2 then 0, and only then a new record 3, for six arrivals in all.
TEST(GuestArrivals, DeadRecordsAreReusedLastFreedFirst) {
    GuestPark park;
    park.population.defaultGateNode = int32_t(park.line({{10, 0, 50}, {60, 0, 50}})[0]);
    for (int i = 0; i < 3; ++i) park.system->spawnGuest();
    park.population.guests[0].alive = 0;
    park.population.guests[2].alive = 0;
    park.system->invalidateWorldCache(); // free slots are collected in ascending order
    EXPECT_EQ(park.system->spawnGuest(), 2u);
    EXPECT_EQ(park.system->spawnGuest(), 0u);
    EXPECT_EQ(park.system->spawnGuest(), 3u);
    EXPECT_EQ(park.population.totalArrivals, 6u);
}

// Thirty standing guests 0.1 m apart crowd the gate once updateCrowd has built the grid; arrivals
// pause, none are admitted, and the credit is capped at 1.0 instead of reaching 5.
TEST(GuestArrivals, CrowdedGatesPauseArrivalsWithAtMostOneGuestPending) {
    GuestPark park;
    const auto nodes = park.line({{10, 0, 50}, {60, 0, 50}});
    park.population.defaultGateNode = int32_t(nodes[0]);
    for (int i = 0; i < 30; ++i) {
        const uint32_t g = park.guestAt(nodes[0]);
        park.population.guests[g].state = guests::Queuing; // standing, in the grid
        park.population.guests[g].position.x += 0.1f * float(i);
    }
    park.system->refreshWorldCache();
    park.system->updateCrowd(1.0f / 60.0f);
    park.system->arrivalCredit = 4.0f;
    park.system->spawnArrivals(1.0f);
    EXPECT_FLOAT_EQ(park.system->arrivalCredit, 1.0f);
    EXPECT_EQ(park.population.totalArrivals, 0u);
}

// An edit that keeps the ride's kind (here its station yaw) keeps the queue; changing the kind to
// WaterSlide empties it and sends the queued guest walking with no destination.
TEST(GuestDestinations, ARideWhoseKindChangesStartsWithAnEmptyQueue) {
    GuestPark park;
    park.population.parkOpen = 0;
    const auto nodes = park.line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}});
    guests::RideRuntimeInfo info;
    info.operating = 1;
    const uint64_t ride = park.addRide(coasters::FlatRide, {40, 0, 60}, info);
    park.system->update(1.0f / 60.0f);
    const uint32_t g = park.guestAt(nodes[1]);
    ASSERT_TRUE(park.system->placeInQueue(g, 0));

    park.rides.coasters[ride].stationYaw = 0.5f; // an edit of the same kind keeps the queue
    park.rides.markChanged(ride);
    park.system->update(1.0f / 60.0f);
    EXPECT_EQ(park.system->destinations[0].queue.size(), 1u);

    park.rides.coasters[ride].kind = coasters::WaterSlide;
    park.rides.markChanged(ride);
    park.system->update(1.0f / 60.0f);
    EXPECT_TRUE(park.system->destinations[0].queue.empty());
    EXPECT_EQ(park.population.guests[g].state, guests::Walking);
    EXPECT_EQ(park.population.guests[g].destination, -1);
}

// Three nodes at the same point joined in a ring: building the queue line from an entrance there
// still ends, with a queue line and at most 4097 points.
TEST(GuestDestinations, QueueLineAroundARingOfCoincidentNodesEnds) {
    GuestPark park;
    const uint32_t n = park.paths.addNode({40, 0, 50});
    const uint32_t a = park.paths.addNode({40, 0, 50});
    const uint32_t b = park.paths.addNode({40, 0, 50});
    park.paths.addSegment(n, a, 3.0f, 0);
    park.paths.addSegment(a, b, 3.0f, 0);
    park.paths.addSegment(b, n, 3.0f, 0);
    guests::RideRuntimeInfo info;
    info.hasStation = 1;
    info.entrancePoint = {40, 0, 50};
    park.addRide(coasters::FlatRide, {40, 0, 70}, info);
    park.system->refreshWorldCache();
    ASSERT_EQ(park.system->destinations.size(), 1u);
    EXPECT_TRUE(park.system->destinations[0].hasQueueLine);
    EXPECT_LE(park.system->destinations[0].queuePath.size(), 4097u);
}

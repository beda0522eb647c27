/*
 * Checks the text lines the inspection helpers build from guests, destinations, gates and the path
 * network, and also the close-up subject and camera and the lookup of an inspected park file. Each
 * test builds plain guests, destinations or a small network by hand, calls one helper and compares
 * its exact Spanish output or its numbers. guestAt and ride keep the fixtures short.
 */
#include "frontend/Inspection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"

namespace fs = std::filesystem;
using namespace zlvr;

namespace {

// Builds a guest on the ground plane (y 0) with the given state and goal; -1 as destination means
// no goal, which the crowd line prints as '-'.
guests::Guest guestAt(float x, float z, uint8_t state, int32_t destination = -1) {
    guests::Guest g;
    g.position = {x, 0.0f, z};
    g.state = guests::GuestState(state);
    g.destination = destination;
    return g;
}

// kind 1 marks a ride; the access and boarding helpers skip the kind-0 shop in the test below.
guests::Destination ride(const std::string& name) {
    guests::Destination d;
    d.kind = 1;
    d.name = name;
    return d;
}

} // namespace

TEST(Inspection, CrowdSpotsRankCellsAndNameTheCommonestGoal) {
    // Destination indexes are 0 Noria, 1 Carrusel and 2 Tazas; guests refer to them by their
    // position in this vector.
    std::vector<guests::Destination> destinations = {ride("Noria"), ride("Carrusel"), ride("Tazas")};
    std::vector<guests::Guest> guests;
    // Cell (10, 10): two walkers, a queuer, a leaver and one boarding; two go
    // to the carousel, one to the wheel, which came first.
    guests.push_back(guestAt(51, 52, guests::Walking, 0));
    guests.push_back(guestAt(52, 51, guests::Walking, 1));
    // The queuer also heads to 1, which gives Carrusel two votes against Noria's one.
    guests.push_back(guestAt(53, 53, guests::Queuing, 1));
    // Leaving and boarding guests still count in the cell total, but they bring no goal vote.
    guests.push_back(guestAt(54, 50, guests::Leaving));
    guests.push_back(guestAt(50, 54, guests::Boarding));
    // Riders and the dead count nowhere.
    guests.push_back(guestAt(51, 51, guests::OnRide, 2));
    guests.push_back(guestAt(51, 51, guests::Walking, 2));
    guests.back().alive = 0;
    // Cell (-1, 0): one shopper, a tie of goals keeps the first met.
    guests.push_back(guestAt(-0.5f, 1, guests::Shopping, 2));
    // The walker's goal 0 and the shopper's goal 2 get one vote each; Tazas wins because the
    // shopper comes first in the list.
    guests.push_back(guestAt(-1.5f, 2, guests::Walking, 0));

    const auto lines = inspectCrowds(guests, destinations);
    // Two occupied cells give two lines, the busier first: five people rank above two.
    ASSERT_EQ(lines.size(), 2u);
    // The cell with x and z from 50 to 54 is labelled (52,52), and the state breakdown lists all
    // five states, zeros included.
    EXPECT_EQ(lines[0], "Aglomeración en (52,52): 5 personas (paseando 2, en cola 1, comprando 0, saliendo 1, "
                        "subiendo 1); la mayoría va a 'Carrusel' (2)");
    EXPECT_EQ(lines[1], "Aglomeración en (-2,2): 2 personas (paseando 1, en cola 0, comprando 1, saliendo 0, "
                        "subiendo 0); la mayoría va a 'Tazas' (1)");

    // At most ten cells, and none without guests.
    std::vector<guests::Guest> spread;
    // Fourteen walkers stand 10 m apart along x, each alone in its cell and with no goal.
    for (int i = 0; i < 14; ++i) spread.push_back(guestAt(7.0f + 10.0f * float(i), 7.0f, guests::Walking));
    const auto ten = inspectCrowds(spread, destinations);
    // Only ten of the fourteen one-person cells are reported.
    ASSERT_EQ(ten.size(), 10u);
    // With no goal votes, the majority reads '-' with a count of 0.
    EXPECT_NE(ten[0].find("la mayoría va a '-' (0)"), std::string::npos);
    // An empty guest list yields no lines.
    EXPECT_TRUE(inspectCrowds({}, destinations).empty());
}

TEST(Inspection, RideAccessAndBoardingSkipShops) {
    guests::Destination shop;
    shop.kind = 0;
    shop.name = "Puesto";
    guests::Destination reached = ride("Noria");
    reached.position = {10, 2, 0};
    reached.accessPoint = {13, 2, 4};
    reached.nodeA = 3;
    reached.queue = {1, 2};
    reached.riders = {4};
    reached.seatPoints.resize(6);
    guests::Destination cut = ride("Isla");
    cut.position = {1, 0, 1};

    // The shop is dropped, so only the two rides produce access lines, in input order.
    const auto access = inspectAccess({shop, reached, cut});
    ASSERT_EQ(access.size(), 2u);
    // Setting nodeA marks Noria as reached; the distance runs from position to access point:
    // sqrt(3² + 0² + 4²) = 5.
    EXPECT_EQ(access[0], "Acceso de 'Noria': sí (posición (10.0,2.0,0.0), acceso (13.0,2.0,4.0), distancia 5.0)");
    // Isla keeps its default nodeA and access point, so it reads SIN CAMINO with the zero access
    // point and a distance of -1.
    EXPECT_EQ(access[1], "Acceso de 'Isla': SIN CAMINO (posición (1.0,0.0,1.0), acceso (0.0,0.0,0.0), distancia -1.0)");

    const auto boarding = inspectBoarding({shop, reached});
    ASSERT_EQ(boarding.size(), 1u);
    // a bordo counts riders (1), en cola counts queue entries (2), and the boarding-spot count is
    // seatPoints.size() (6).
    EXPECT_EQ(boarding[0], "'Noria': a bordo 1, en cola 2, subiendo al andén 0 (sitios de embarque 6)");
}

TEST(Inspection, GatesCountPeopleNearbyAndSkipDeadNodes) {
    paths::PathNetwork network;
    const uint32_t a = network.addNode({100, 0, 200});
    const uint32_t b = network.addNode({150, 0, 200});
    const uint32_t c = network.addNode({300, 0, 300});
    network.addSegment(a, b, 4.0f, paths::PathStone);
    network.addSegment(b, c, 4.0f, paths::PathStone);
    // Segment ids follow the order of addition here: 0 is a-b and 1 is b-c.
    network.removeSegment(1); // c is left bare and dies

    guests::GuestPopulation population;
    // There are three gates: a live entry at a, an exit on the dead node c, and one on node 77,
    // which does not exist. Only the first yields a line.
    population.gates = {{a, guests::EntryOnly}, {c, guests::ExitOnly}, {77, guests::EntryAndExit}};
    // The distances to the gate at (100,200) are about 7.07, 11.9 and 12.1 m, so the 12 m radius
    // takes the first two, one of them leaving.
    population.guests = {guestAt(105, 205, guests::Walking), guestAt(100, 211.9f, guests::Leaving),
                         guestAt(100, 212.1f, guests::Leaving)};
    population.guests.push_back(guestAt(101, 201, guests::Leaving));
    // A dead guest right beside the gate must not be counted.
    population.guests.back().alive = 0;

    const auto lines = inspectGates(population, network);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Puerta en (100,200) [Solo entrada]: 2 personas a menos de 12 m (1 saliendo)");

    // a is passed as the entry node, and the summary prints its index 0.
    const auto pathLines = inspectPaths(network, int32_t(a));
    ASSERT_EQ(pathLines.size(), 2u);
    // Only live nodes count: with c gone, a and b remain, joined by the single a-b segment.
    EXPECT_EQ(pathLines[0], "Caminos: 2 nodos vivos, 1 tramos; entrada 0");
    EXPECT_EQ(pathLines[1], "  tramo 0-1: (100.0,0.0,200.0) -> (150.0,0.0,200.0) ancho 4.0 estilo 0");
}

TEST(Inspection, CloseUpFramesTheNearestWalkerFaceOrBody) {
    std::vector<guests::Guest> guests = {guestAt(0, 0, guests::Queuing), guestAt(0, 0, guests::Walking),
                                         guestAt(0, 0, guests::Walking)};
    // The drawn positions decide, not the simulated ones; queuers never count.
    const std::vector<glm::vec3> drawn = {{10, 0, 10}, {14, 0, 10}, {30, 0, 10}};
    // Guest 0's drawn spot (10,10) lies nearest to (11,10), but it is queuing, so guest 1 at
    // distance 3 wins over guest 2 at distance 19.
    EXPECT_EQ(closeUpSubject(guests, drawn, {11, 10}), 1u);
    // With only a queuer there is no subject at all, rather than a fallback index.
    EXPECT_FALSE(closeUpSubject({guests[0]}, {drawn[0]}, {10, 10}).has_value());

    const glm::vec3 feet{100, 5, 200};
    // A face shot at scale 1 aims 1.5 m above the feet and puts the eye 1.1 m in front along +z
    // and 0.1 m above the target.
    const render::CameraView face = closeUpCamera(feet, 0.0f, 1.0f, false, 20.0f);
    EXPECT_NEAR(face.target.y, 5.0f + 1.5f, 1e-5f);
    EXPECT_NEAR(face.eye.z, 201.1f, 1e-4f); // straight in front (facing +z)
    EXPECT_NEAR(face.eye.y, face.target.y + 0.1f, 1e-5f);
    EXPECT_NEAR(face.fovY, 0.6981f, 1e-4f);
    EXPECT_NEAR(face.nearPlane, 0.05f, 1e-6f);
    // A smaller person gets a lower face.
    EXPECT_LT(closeUpCamera(feet, 0.0f, 0.7f, false, 20.0f).target.y, face.target.y);

    // The body shot aims 0.9 m above the feet and places the eye 2.4 m off along x.
    const render::CameraView body = closeUpCamera(feet, 0.0f, 1.0f, true, 90.0f);
    EXPECT_NEAR(body.target.y, 5.9f, 1e-5f);
    EXPECT_NEAR(body.eye.x, 102.4f, 1e-4f); // 90 degrees round: from the side
    EXPECT_NEAR(body.eye.z, 200.0f, 1e-4f);
}

TEST(Inspection, InspectedFileIsFoundInTheParksFolder) {
    // The folder is wiped and recreated so that files from earlier runs cannot satisfy the
    // lookups.
    const fs::path folder = fs::path(ZLVR_TEST_TMP) / "inspection_parks";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "Demo.zlvr") << "x";
    EXPECT_EQ(resolveInspectedFile("Demo.zlvr", folder), folder / "Demo.zlvr");
    // A bare name gets the .zlvr extension before the lookup.
    EXPECT_EQ(resolveInspectedFile("Demo", folder), folder / "Demo.zlvr");
    // A missing name stays as given, so the load names it in its error.
    EXPECT_EQ(resolveInspectedFile("Otro.zlvr", folder), fs::path("Otro.zlvr"));
    // An absolute path that does not exist is kept as it is, even though a file of the same name
    // sits in the parks folder.
    EXPECT_EQ(resolveInspectedFile("/nada/Demo.zlvr", folder), fs::path("/nada/Demo.zlvr"));
}

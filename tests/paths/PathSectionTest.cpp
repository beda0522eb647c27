/*
 * Tests the binary path section. writeSection appends nodes and segments in a fixed layout, and
 * readPathSection reads them back with dead records and the reserved flag intact. Further tests
 * cover how stray flag and style bytes are read, which damage is refused and with what message,
 * and whether a park file carries the network through serializePark and deserializePark. Body
 * appends counts and records field by field in the section's layout so that damaged bodies can be
 * built, and readBytes passes a buffer to the reader.
 */
#include "paths/PathNetwork.h"

#include "app/ParkFile.h"
#include "support/ParkFixtures.h"
#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zlvr::paths {
namespace {

PathNetwork readBytes(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return readPathSection(reader);
}

// A section body written field by field, so that damaged records can be made.
struct Body {
    // Each method returns the Body, so whole sections chain in one expression. Nothing is checked,
    // so counts that disagree with the records can be written.
    std::vector<uint8_t> bytes;
    Body& count(uint32_t n) {
        appendU32(bytes, n);
        return *this;
    }
    // A node record is 13 bytes: three floats and one flag byte.
    Body& node(float x, float y, float z, uint8_t flags) {
        appendFloat(bytes, x);
        appendFloat(bytes, y);
        appendFloat(bytes, z);
        appendU8(bytes, flags);
        return *this;
    }
    // A segment record is 14 bytes: two node indices, a width float, then the style and alive
    // bytes.
    Body& segment(uint32_t a, uint32_t b, float width, uint8_t style, uint8_t alive) {
        appendU32(bytes, a);
        appendU32(bytes, b);
        appendFloat(bytes, width);
        appendU8(bytes, style);
        appendU8(bytes, alive);
        return *this;
    }
};

TEST(PathSection, RoundTripKeepsDeadRecordsAndTheReservedFlag) {
    PathNetwork net;
    for (int i = 0; i < 4; ++i) net.addNode({float(i) * 7.5f, 0.25f * float(i), -3.0f});
    net.addSegment(0, 1, 3.5f, PathStone);
    net.addSegment(1, 2, 2.0f, PathAsphalt);
    net.addSegment(2, 3, 5.0f, PathWood);
    // Removing the only segment of node 3 also kills that node. The dead segment and node stay in
    // their arrays and are still written.
    net.removeSegment(2); // node 3 dies with it
    net.nodes[1].reserved = 1;
    // The revision is not written; the network read back starts at revision 1.
    net.revision = 77;

    std::vector<uint8_t> bytes{0xAA}; // appends after what the buffer holds
    net.writeSection(bytes);
    // That is 1 leading byte, 8 bytes for the two counts, 13 per node for 4 nodes and 14 per
    // segment for 3 segments.
    ASSERT_EQ(bytes.size(), 1u + 8 + 13 * 4 + 14 * 3);
    const std::vector<uint8_t> body(bytes.begin() + 1, bytes.end());
    const PathNetwork back = readBytes(body);
    EXPECT_EQ(back.revision, 1u);
    ASSERT_EQ(back.nodes.size(), net.nodes.size());
    ASSERT_EQ(back.segments.size(), net.segments.size());
    for (size_t i = 0; i < net.nodes.size(); ++i) {
        EXPECT_EQ(back.nodes[i].position, net.nodes[i].position) << i;
        EXPECT_EQ(back.nodes[i].alive, net.nodes[i].alive) << i;
        EXPECT_EQ(back.nodes[i].reserved, net.nodes[i].reserved) << i;
    }
    for (size_t i = 0; i < net.segments.size(); ++i) {
        EXPECT_EQ(back.segments[i].nodeA, net.segments[i].nodeA);
        EXPECT_EQ(back.segments[i].nodeB, net.segments[i].nodeB);
        EXPECT_EQ(back.segments[i].width, net.segments[i].width);
        EXPECT_EQ(back.segments[i].style, net.segments[i].style);
        EXPECT_EQ(back.segments[i].alive, net.segments[i].alive);
    }
    EXPECT_EQ(back.nodes[3].alive, 0u);
    // Node flags: bit 0 alive, bit 1 reserved.
    EXPECT_EQ(body[4 + 13 * 1 + 12], 3u);

    std::vector<uint8_t> empty;
    PathNetwork{}.writeSection(empty);
    // An empty network writes only two zero counts.
    EXPECT_EQ(empty, std::vector<uint8_t>(8, 0));
    EXPECT_TRUE(readBytes(empty).nodes.empty());
}

TEST(PathSection, LenientFieldsReadAsTheirNearestMeaning) {
    // Only bits 0 and 1 of a node's flags are read: 0xFC has both clear and 0xFF has both set.
    // Style 7 lies past the last style and reads as PathWood, and any non-zero alive byte reads as
    // 1.
    const Body body = Body()
                          .count(2)
                          .node(1, 2, 3, 0xFC) // dead, not reserved
                          .node(4, 5, 6, 0xFF)
                          .count(2)
                          .segment(0, 1, 3.0f, 7, 5)
                          .segment(kNoIndex, kNoIndex, -1.0f, 0, 0); // dead: its nodes are not tested
    std::vector<uint8_t> bytes = body.bytes;
    // The reader stops after the segment records, so the extra byte is never looked at.
    bytes.push_back(0x42); // trailing bytes are ignored
    const PathNetwork net = readBytes(bytes);
    EXPECT_EQ(net.nodes[0].alive, 0u);
    EXPECT_EQ(net.nodes[0].reserved, 0u);
    EXPECT_EQ(net.nodes[1].alive, 1u);
    EXPECT_EQ(net.nodes[1].reserved, 1u);
    EXPECT_EQ(net.segments[0].style, PathWood);
    EXPECT_EQ(net.segments[0].alive, 1u);
    EXPECT_EQ(net.segments[1].alive, 0u);
}

TEST(PathSection, DamageIsReportedWithItsMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Counts above 10,000,000 are refused as damage before any record is read. Exactly 10,000,000
    // passes that cap and then fails for lack of data, so the cap is inclusive. For a node count
    // of 3 with two nodes, the trailing zero count is taken as part of the third node before the
    // bytes run out.
    const Case cases[] = {
        {"empty body", {}, "Datos incompletos"},
        {"too many nodes", Body().count(10'000'001).bytes, "Caminos dañados"},
        {"the most nodes, without their data", Body().count(10'000'000).bytes, "Datos incompletos"},
        {"node count past the bytes", Body().count(3).node(0, 0, 0, 1).node(0, 0, 0, 1).count(0).bytes,
         "Datos incompletos"},
        {"too many segments", Body().count(0).count(10'000'001).bytes, "Caminos dañados"},
        {"segment count past the bytes", Body().count(0).count(1).bytes, "Datos incompletos"},
        {"record cut short",
         [] {
             // Dropping the last byte cuts off the segment's alive flag.
             std::vector<uint8_t> b = Body().count(1).node(0, 0, 0, 1).count(1).segment(0, 0, 1, 0, 1).bytes;
             b.pop_back();
             return b;
         }(),
         "Datos incompletos"},
        {"no segment count", Body().count(1).node(0, 0, 0, 1).bytes, "Datos incompletos"},
        {"alive segment past the nodes", Body().count(2).node(0, 0, 0, 1).node(1, 0, 0, 1).count(1).segment(0, 2, 1, 0, 1).bytes,
         "Caminos dañados (tramo con nodo inexistente)"},
        {"alive segment with no node", Body().count(0).count(1).segment(kNoIndex, kNoIndex, 1, 0, 1).bytes,
         "Caminos dañados (tramo con nodo inexistente)"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's name to any failure inside the loop.
        SCOPED_TRACE(c.what);
        EXPECT_THROW_MESSAGE(readBytes(c.bytes), c.message);
    }
}

TEST(PathSection, ParkFileCarriesTheNetworkAndRefusesADamagedOne) {
    ParkState saved(3, 1.0f);
    saved.paths.addNode({1, 2, 3});
    saved.paths.addNode({9, 2, 3});
    saved.paths.addSegment(0, 1, 3.0f, PathWood);
    ParkState live(3, 1.0f);
    live.paths.revision = 20;
    // Loading replaces the live records with the saved ones. The live revision goes from 20 to 21
    // rather than taking the file's, so it still moves forward.
    deserializePark(live, serializePark(saved));
    ASSERT_EQ(live.paths.segments.size(), 1u);
    EXPECT_EQ(live.paths.segments[0].style, PathWood);
    EXPECT_EQ(live.paths.nodes[1].position, glm::vec3(9, 2, 3));
    EXPECT_EQ(live.paths.revision, 21u);

    // A chunk stream whose PATH names a missing node: nothing of the file is
    // taken, the live network keeps its records and revision.
    std::vector<uint8_t> stream;
    std::vector<uint8_t> terrain = testing::terrainPayload(3, 1.0f, 9, 36);
    appendChunk(stream, "TERR", terrain);
    // The one segment names node 5 while only one node exists, so the section is refused even
    // though the chunk stream is otherwise well formed.
    appendChunk(stream, "PATH", Body().count(1).node(0, 0, 0, 1).count(1).segment(0, 5, 1, 0, 1).bytes);
    EXPECT_THROW_MESSAGE(deserializePark(live, testing::packStream(stream)),
                         "Caminos dañados (tramo con nodo inexistente)");
    // The refused load leaves the live network's records and revision as they were.
    EXPECT_EQ(live.paths.segments.size(), 1u);
    EXPECT_EQ(live.paths.revision, 21u);
}

} // namespace
} // namespace zlvr::paths

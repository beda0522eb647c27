/*
 * Builds the meshes and catalog entries of the built-in pieces. Each builder function adds boxes,
 * cylinders, spheres and quads into a PieceBuilder, whose meshFor gives one mesh per material.
 * finishPiece then moves every non-empty mesh into a part and derives the bounds and radius.
 * buildPiece looks the id up in two parallel tables, kBuiltIn for name, category, theme and shop
 * kind and kBuilders for geometry, and sends rows with no builder to the shared shop stall.
 * Coordinates are in metres, with y up and each piece's origin on the ground.
 */
#include "buildings/BuiltInPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/render/MeshPrimitives.h"

// Index
// [SECTION] Catalog rows
// [SECTION] Finishing
// [SECTION] Shop stall
// [SECTION] Pieces 0-17: construction set and shops
// [SECTION] Pieces 18-31: second set and pirate props
// [SECTION] Pieces 32-49: western, fantasy and the rest of the construction set
// [SECTION] buildPiece

namespace zlvr::buildings {

namespace {

using glm::vec3;

constexpr float kPi = glm::pi<float>();

// [SECTION] Catalog rows

struct BuiltInRow {
    // Copied into PieceInfo::name; the row's index in kBuiltIn is the piece id.
    const char* name;
    PieceCategory category;
    PieceTheme theme;
    ShopKind shop;
};

// The order, names, categories, themes and shop kinds are stored in park
// files and read by the build tool and the guests: never reorder.
constexpr BuiltInRow kBuiltIn[kBuiltInPieceCount] = {
    {"Pared", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Pared con ventana", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Pared con puerta", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Suelo", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Tejado plano", kCategoryRoof, kThemeGeneral, kShopNone},
    {"Tejado a dos aguas", kCategoryRoof, kThemeGeneral, kShopNone},
    {"Columna", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Escaleras", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Valla", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Banco", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Farola", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Papelera", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Jardinera", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Puesto de comida", kCategoryShop, kThemeGeneral, kShopFood},
    {"Puesto de bebidas", kCategoryShop, kThemeGeneral, kShopDrinks},
    {"Aseos", kCategoryShop, kThemeGeneral, kShopToilets},
    {"Heladería", kCategoryShop, kThemeGeneral, kShopIceCream},
    {"Tienda de recuerdos", kCategoryShop, kThemeGeneral, kShopSouvenirs},
    {"Murete", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Arco", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Torre redonda", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Cúpula", kCategoryRoof, kThemeGeneral, kShopNone},
    {"Seto", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Mástil con bandera", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Estatua", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Parterre", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Mesa con sombrilla", kCategoryDecoration, kThemeGeneral, kShopNone},
    {"Barril", kCategoryDecoration, kThemePirates, kShopNone},
    {"Cajas", kCategoryDecoration, kThemePirates, kShopNone},
    {"Ancla", kCategoryDecoration, kThemePirates, kShopNone},
    {"Mástil de barco", kCategoryDecoration, kThemePirates, kShopNone},
    {"Cofre del tesoro", kCategoryDecoration, kThemePirates, kShopNone},
    {"Fachada del saloon", kCategoryStructure, kThemeWest, kShopNone},
    {"Depósito de agua", kCategoryStructure, kThemeWest, kShopNone},
    {"Cactus", kCategoryDecoration, kThemeWest, kShopNone},
    {"Rueda de carreta", kCategoryDecoration, kThemeWest, kShopNone},
    {"Poste para caballos", kCategoryDecoration, kThemeWest, kShopNone},
    {"Muralla almenada", kCategoryStructure, kThemeFantasy, kShopNone},
    {"Torreón", kCategoryStructure, kThemeFantasy, kShopNone},
    {"Estandarte", kCategoryDecoration, kThemeFantasy, kShopNone},
    {"Cristal mágico", kCategoryDecoration, kThemeFantasy, kShopNone},
    {"Seta gigante", kCategoryDecoration, kThemeFantasy, kShopNone},
    {"Pared curva", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Pared de cristal", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Cristalera curva", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Espejo", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Columna alta", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Columna redonda", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Viga", kCategoryStructure, kThemeGeneral, kShopNone},
    {"Faldón de tejado", kCategoryRoof, kThemeGeneral, kShopNone},
};

// Box between corners in the usual texture scale.
void box(PieceBuilder& b, uint8_t m, vec3 lo, vec3 hi, float uvScale = 1.0f) { addPieceBox(b, m, lo, hi, uvScale); }

// Sphere of `segments` x `rings` scaled by `scale` and moved to `at`.
void addScaledSphere(PieceBuilder& b, uint8_t m, uint32_t segments, uint32_t rings, vec3 scale, vec3 at,
                     bool flattenLowerHalf = false) {
    // A unit sphere, so `scale` becomes the radii along each axis and `at` its centre.
    render::MeshData sphere = render::makeSphere(1.0f, segments, rings);
    // Clamping y before the scale flattens every lower-half vertex onto the equator plane. The
    // sphere's normals are left as they were.
    if (flattenLowerHalf)
        for (render::Vertex& v : sphere.vertices)
            if (v.position.y < 0.0f) v.position.y = 0.0f;
    // glm matrices are column-major: the diagonal holds the per-axis scale and column 3 the
    // translation.
    glm::mat4 m4(1.0f);
    m4[0][0] = scale.x;
    m4[1][1] = scale.y;
    m4[2][2] = scale.z;
    m4[3] = glm::vec4(at, 1.0f);
    render::appendTransformed(b.meshFor(m), sphere, m4);
}

// A box in its own frame (axes as given), texture scale 1.
void addFramedBox(PieceBuilder& b, uint8_t m, vec3 centre, vec3 ax, vec3 ay, vec3 az, vec3 half) {
    // Every caller here passes unit, mutually perpendicular axes. `half` is measured along them,
    // and the edges get kPieceBevel.
    render::addBox(b.meshFor(m), centre, ax, ay, az, half, 1.0f, kPieceBevel);
}

} // namespace

// [SECTION] Finishing

PieceInfo finishPiece(PieceBuilder& builder, PieceId id, std::string_view name, PieceCategory category,
                      ShopKind shop) {
    // The theme is fixed to general here; buildPiece and finishThemedPiece overwrite it
    // afterwards.
    PieceInfo piece;
    piece.id = id;
    piece.name = std::string(name);
    piece.category = category;
    piece.theme = kThemeGeneral;
    piece.shop = shop;
    // The corners start inverted so the first non-empty mesh sets both of them.
    vec3 lo(std::numeric_limits<float>::max());
    vec3 hi(-std::numeric_limits<float>::max());
    // Meshes are moved out of the builder, so the builder cannot finish a second piece. A material
    // whose mesh got no indices yields no part.
    for (auto& [material, mesh] : builder.meshes) {
        if (mesh.indices.empty()) continue;
        lo = glm::min(lo, mesh.boundsMin());
        hi = glm::max(hi, mesh.boundsMax());
        // A -1 model material marks a built-in material, which BuildingRenderer turns into
        // builtInSurface plus the material textures.
        piece.parts.push_back(PiecePart{material, std::move(mesh), -1});
    }
    // An empty piece would otherwise get inverted bounds and an infinite
    // radius, which every culling and picking test downstream trips over.
    if (piece.parts.empty()) lo = hi = vec3(0.0f);
    piece.boundsMin = lo;
    piece.boundsMax = hi;
    // Half the box diagonal. A lone box spanning -2..2, 0..0.2 and -2..2 gets sqrt(32.04) / 2,
    // about 2.83.
    piece.radius = 0.5f * glm::length(hi - lo);
    return piece;
}

// Same as finishPiece, but with no shop and the given theme.
PieceInfo finishThemedPiece(PieceBuilder& builder, PieceId id, std::string_view name, PieceCategory category,
                            PieceTheme theme) {
    PieceInfo piece = finishPiece(builder, id, name, category, kShopNone);
    piece.theme = theme;
    return piece;
}

// Sign materials 10-15. Kinds without a sign of their own, kShopNone included, get 15.
BuildingMaterial shopSignMaterial(ShopKind kind) {
    switch (kind) {
    case kShopFood: return 10;
    case kShopDrinks: return 11;
    case kShopIceCream: return 12;
    case kShopSouvenirs: return 13;
    case kShopToilets: return 14;
    default: return 15;
    }
}

// [SECTION] Shop stall

PieceInfo buildShopStall(PieceId id, std::string_view name, ShopKind kind) {
    // Shared by every stall row: three walls around an open front at +z, a counter across it, a
    // roof slab, an awning, a double-sided sign and a prop on top chosen by the kind.
    PieceBuilder b;
    box(b, 0, {-1.8f, 0.0f, -1.8f}, {1.8f, 2.6f, -1.55f});   // back wall
    box(b, 0, {-1.8f, 0.0f, -1.55f}, {-1.55f, 2.6f, 1.0f});  // left wall
    box(b, 0, {1.55f, 0.0f, -1.55f}, {1.8f, 2.6f, 1.0f});    // right wall
    box(b, 1, {-1.8f, 0.0f, 1.0f}, {1.8f, 1.05f, 1.5f});     // counter
    box(b, 1, {-1.9f, 1.05f, 0.95f}, {1.9f, 1.13f, 1.65f});  // counter top
    // Awning posts stand at both ends of the counter top.
    for (float x : {-1.7f, 1.7f}) box(b, 1, {x - 0.08f, 1.13f, 1.35f}, {x + 0.08f, 2.7f, 1.51f});
    box(b, 1, {-1.8f, 0.0f, -1.55f}, {1.8f, 0.1f, 1.0f});    // floor
    box(b, 0, {-1.95f, 2.6f, -1.95f}, {1.95f, 2.8f, 1.0f});  // roof slab

    // The awning is a single sheet seen from both sides: two quads on the same
    // corners facing opposite ways.
    const vec3 a0{-2.0f, 2.8f, 1.0f}, a1{2.0f, 2.8f, 1.0f}, a2{2.0f, 2.3f, 2.1f}, a3{-2.0f, 2.3f, 2.1f};
    // The awning drops from 2.8 m at z 1.0 to 2.3 m at z 2.1. The two hints give the copies
    // opposite normals, and u runs 0 to 4, so the texture repeats four times across the 4 m width.
    for (const vec3 hint : {vec3(0.0f, 1.0f, 0.4f), vec3(0.0f, -1.0f, -0.4f)})
        render::addQuad(b.meshFor(7), a0, a1, a2, a3, hint, {0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 1.0f}, {0.0f, 1.0f});

    // The board spans z -0.08 to 0.08; the sign quads below sit at ±0.09, 0.01 m off each face.
    box(b, 0, {-1.4f, 2.8f, -0.08f}, {1.4f, 3.5f, 0.08f});  // sign board
    // Each face's corners run left to right as seen from its own side, so the
    // sign image reads the right way round from the front and from behind.
    render::MeshData& sign = b.meshFor(shopSignMaterial(kind));
    // v is 1 on the bottom edge and 0 on the top, so image row 0 lands at the top of the sign.
    render::addQuad(sign, {-1.38f, 2.83f, 0.09f}, {1.38f, 2.83f, 0.09f}, {1.38f, 3.47f, 0.09f},
                    {-1.38f, 3.47f, 0.09f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f},
                    {0.0f, 0.0f});
    // The back quad lists its corners from x 1.38 down to -1.38, which runs left to right when
    // seen from -z.
    render::addQuad(sign, {1.38f, 2.83f, -0.09f}, {-1.38f, 2.83f, -0.09f}, {-1.38f, 3.47f, -0.09f},
                    {1.38f, 3.47f, -0.09f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f},
                    {0.0f, 0.0f});
    // Posts frame the board at x ±1.45.
    for (float x : {-1.45f, 1.45f}) box(b, 1, {x - 0.05f, 2.8f, -0.12f}, {x + 0.05f, 3.6f, 0.12f});
    // A light strip of material 9 runs along the board's top, just in front of it.
    box(b, 9, {-1.2f, 3.52f, 0.02f}, {1.2f, 3.6f, 0.14f});  // light strip

    // Food and any kind not listed fall through to the default ellipsoid.
    switch (kind) {
    case kShopDrinks: // a cup with a straw
        addCylinder(b, 9, {0.0f, 3.5f, 0.0f}, 0.45f, 0.9f, 16);
        addCylinder(b, 4, {0.15f, 4.3f, 0.0f}, 0.05f, 0.6f, 8);
        break;
    case kShopIceCream: // cone and scoop
        addCylinder(b, 1, {0.0f, 3.5f, 0.0f}, 0.18f, 0.7f, 10);
        addEllipsoid(b, 9, {0.0f, 4.35f, 0.0f}, {0.42f, 0.38f, 0.42f});
        break;
    case kShopSouvenirs: // a wrapped parcel
        box(b, 9, {-0.35f, 3.5f, -0.12f}, {0.35f, 4.2f, 0.12f});
        box(b, 7, {-0.4f, 3.75f, -0.14f}, {0.4f, 3.9f, 0.14f});
        break;
    default:
        addEllipsoid(b, 9, {0.0f, 3.95f, 0.0f}, {0.6f, 0.45f, 0.35f});
        break;
    }
    // The category is always shop here, whatever the row says, and the theme stays general.
    return finishPiece(b, id, name, kCategoryShop, kind);
}

namespace {

// [SECTION] Pieces 0-17: construction set and shops

void buildWall(PieceBuilder& b) {
    // 4 m wide, 3 m high and 0.25 m thick, centred on x and z with its foot at y 0.
    box(b, 0, {-2.0f, 0.0f, -0.125f}, {2.0f, 3.0f, 0.125f});
    addWallTrims(b, false);
}

void buildWindowWall(PieceBuilder& b) {
    // Four boxes leave a 1.2 m square opening from y 1.0 to 2.2. A 0.04 m glass pane of material 3
    // fills it at the wall's centre plane.
    box(b, 0, {-2.0f, 0.0f, -0.125f}, {-0.6f, 3.0f, 0.125f});
    box(b, 0, {0.6f, 0.0f, -0.125f}, {2.0f, 3.0f, 0.125f});
    box(b, 0, {-0.6f, 0.0f, -0.125f}, {0.6f, 1.0f, 0.125f});
    box(b, 0, {-0.6f, 2.2f, -0.125f}, {0.6f, 3.0f, 0.125f});
    box(b, 3, {-0.6f, 1.0f, -0.02f}, {0.6f, 2.2f, 0.02f});
    addOpeningFrame(b, -0.6f, 0.6f, 1.0f, 2.2f, true);
    addWallTrims(b, false);
}

// Same jambs and lintel as the window wall but with no sill, so the opening runs from the ground
// up to 2.2 m. The trims get the door flag.
void buildDoorWall(PieceBuilder& b) {
    box(b, 0, {-2.0f, 0.0f, -0.125f}, {-0.6f, 3.0f, 0.125f});
    box(b, 0, {0.6f, 0.0f, -0.125f}, {2.0f, 3.0f, 0.125f});
    box(b, 0, {-0.6f, 2.2f, -0.125f}, {0.6f, 3.0f, 0.125f});
    addOpeningFrame(b, -0.6f, 0.6f, 0.0f, 2.2f, false);
    addWallTrims(b, true);
}

// Half texture scale on the 4 x 4 m slab, as on the other large slabs.
void buildFloor(PieceBuilder& b) { box(b, 1, {-2.0f, 0.0f, -2.0f}, {2.0f, 0.2f, 2.0f}, 0.5f); }

void buildFlatRoof(PieceBuilder& b) {
    box(b, 2, {-2.15f, 0.0f, -2.15f}, {2.15f, 0.25f, 2.15f}, 0.5f);
    // The front and back rim strips span the full 4.4 m, and the side strips fit between them at z
    // ±2.05, so the corners do not overlap.
    box(b, 1, {-2.2f, 0.25f, -2.2f}, {2.2f, 0.4f, -2.05f});
    box(b, 1, {-2.2f, 0.25f, 2.05f}, {2.2f, 0.4f, 2.2f});
    box(b, 1, {-2.2f, 0.25f, -2.05f}, {-2.05f, 0.4f, 2.05f});
    box(b, 1, {2.05f, 0.25f, -2.05f}, {2.2f, 0.4f, 2.05f});
}

void buildColumn(PieceBuilder& b) {
    box(b, 5, {-0.2f, 0.25f, -0.2f}, {0.2f, 2.75f, 0.2f});
    box(b, 5, {-0.28f, 0.0f, -0.28f}, {0.28f, 0.25f, 0.28f});
    box(b, 5, {-0.28f, 2.75f, -0.28f}, {0.28f, 3.0f, 0.28f});
}

void buildStairs(PieceBuilder& b) {
    // Full blocks from the ground, lowest at the back, top step at the front.
    for (int k = 0; k < 8; ++k) {
        const float fk = float(k);
        // Step k spans z -2 + 0.5k to -1.5 + 0.5k and rises to 0.375(k + 1). Step 0 is 0.375 m
        // high at the back; step 7 reaches 3 m at the front, the height of a wall.
        box(b, 5, {-1.0f, 0.0f, -2.0f + 0.5f * fk}, {1.0f, 0.375f * (fk + 1.0f), -1.5f + 0.5f * fk});
    }
}

void buildFence(PieceBuilder& b) {
    // Posts at both ends and the middle, then two rails at 0.45 and 0.9 m.
    for (float x : {-2.0f, 0.0f, 2.0f}) box(b, 1, {x - 0.06f, 0.0f, -0.06f}, {x + 0.06f, 1.1f, 0.06f});
    for (float y : {0.45f, 0.9f}) box(b, 1, {-2.0f, y - 0.05f, -0.03f}, {2.0f, y + 0.05f, 0.03f});
}

void buildBench(PieceBuilder& b) {
    // Three seat slats and two back rails, then a material 4 leg and back support at each end.
    for (float z : {-0.15f, 0.0f, 0.15f}) box(b, 1, {-0.9f, 0.42f, z - 0.06f}, {0.9f, 0.47f, z + 0.06f});
    for (float y : {0.6f, 0.78f}) box(b, 1, {-0.9f, y - 0.06f, -0.3f}, {0.9f, y + 0.06f, -0.25f});
    for (float x : {-0.75f, 0.75f}) {
        box(b, 4, {x - 0.04f, 0.0f, -0.28f}, {x + 0.04f, 0.42f, 0.2f});
        box(b, 4, {x - 0.04f, 0.42f, -0.3f}, {x + 0.04f, 0.9f, -0.24f});
    }
}

void buildStreetLamp(PieceBuilder& b) {
    // A base, a pole up to 4.0 m and a cap, with a material 9 lantern box hung under the cap.
    addCylinder(b, 4, {0.0f, 0.0f, 0.0f}, 0.18f, 0.3f, 16);
    addCylinder(b, 4, {0.0f, 0.3f, 0.0f}, 0.07f, 3.7f, 10);
    box(b, 4, {-0.25f, 3.9f, -0.25f}, {0.25f, 4.0f, 0.25f});
    box(b, 9, {-0.18f, 3.55f, -0.18f}, {0.18f, 3.9f, 0.18f});
}

void buildBin(PieceBuilder& b) {
    addCylinder(b, 0, {0.0f, 0.0f, 0.0f}, 0.3f, 0.85f, 16);
    addCylinder(b, 4, {0.0f, 0.85f, 0.0f}, 0.33f, 0.08f, 16);
}

void buildPlanter(PieceBuilder& b) {
    box(b, 5, {-0.8f, 0.0f, -0.8f}, {0.8f, 0.55f, 0.8f});
    addEllipsoid(b, 8, {0.0f, 0.95f, 0.0f}, {0.75f, 0.6f, 0.75f});
    addEllipsoid(b, 8, {0.3f, 1.3f, 0.2f}, {0.4f, 0.35f, 0.4f});
}

void buildToilets(PieceBuilder& b) {
    // The front wall at z 1.75-2.0 leaves a 1.2 m door gap under a lintel from 2.2 m. A material 9
    // sign sits above it, with strips at the door's sides. Its row is a shop, but it is built
    // here, not by the stall.
    box(b, 0, {-2.0f, 0.0f, -2.0f}, {2.0f, 2.8f, -1.75f});
    box(b, 0, {-2.0f, 0.0f, -1.75f}, {-1.75f, 2.8f, 2.0f});
    box(b, 0, {1.75f, 0.0f, -1.75f}, {2.0f, 2.8f, 2.0f});
    box(b, 0, {-1.75f, 0.0f, 1.75f}, {-0.6f, 2.8f, 2.0f});
    box(b, 0, {0.6f, 0.0f, 1.75f}, {1.75f, 2.8f, 2.0f});
    box(b, 0, {-0.6f, 2.2f, 1.75f}, {0.6f, 2.8f, 2.0f});
    box(b, 5, {-1.75f, 0.0f, -1.75f}, {1.75f, 0.08f, 1.75f});
    box(b, 2, {-2.2f, 2.8f, -2.2f}, {2.2f, 3.05f, 2.2f}, 0.5f);
    box(b, 9, {-0.5f, 2.3f, 2.0f}, {0.5f, 2.7f, 2.08f});
    box(b, 1, {-0.66f, 0.0f, 1.72f}, {-0.6f, 2.26f, 2.03f});
    box(b, 1, {0.6f, 0.0f, 1.72f}, {0.66f, 2.26f, 2.03f});
}

// [SECTION] Pieces 18-31: second set and pirate props

void buildLowWall(PieceBuilder& b) {
    box(b, 0, {-2.0f, 0.0f, -0.15f}, {2.0f, 1.1f, 0.15f});
    box(b, 5, {-2.05f, 1.1f, -0.22f}, {2.05f, 1.25f, 0.22f});
}

void buildArch(PieceBuilder& b) {
    // Two piers, then nine blocks on a half circle of radius 1.8 m centred 3 m up. Block l sits at
    // angle (l + 0.5)π/9, from 10° to 170°, and is turned by t + π/2 to follow the curve.
    for (float x : {-1.8f, 1.8f}) box(b, 5, {x - 0.25f, 0.0f, -0.3f}, {x + 0.25f, 3.0f, 0.3f});
    for (int l = 0; l < 9; ++l) {
        const float t = (float(l) + 0.5f) * kPi / 9.0f;
        // The top block, l = 4 at 90°, uses material 0; the rest use 5.
        addRolledBox(b, l == 4 ? 0 : 5, {1.8f * std::cos(t), 3.0f + 1.8f * std::sin(t), 0.0f}, t + kPi / 2.0f,
                     {0.34f, 0.28f, 0.3f});
    }
}

void buildRoundTower(PieceBuilder& b) {
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 1.95f, 0.6f, 24);
    addCylinder(b, 0, {0.0f, 0.6f, 0.0f}, 1.8f, 5.4f, 24);
    for (float y : {1.8f, 4.0f}) {
        // Two windows of material 3 on the +z side, each with a sill just below it.
        box(b, 3, {-0.35f, y, 1.72f}, {0.35f, y + 1.0f, 1.86f});
        box(b, 1, {-0.45f, y - 0.1f, 1.7f}, {0.45f, y, 1.95f});
    }
    addCylinder(b, 1, {0.0f, 6.0f, 0.0f}, 2.05f, 0.2f, 24);
    // A cornice at 6.0 m, then the cone roof on top of it.
    addCone(b, 2, {0.0f, 6.2f, 0.0f}, 2.3f, 3.0f, 24);
}

void buildDome(PieceBuilder& b) {
    // The drum is 0.3 m tall; the dome sphere below is centred on its top.
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 2.1f, 0.3f, 24);
    // The lower half of the sphere collapses onto its equator: a dome with a
    // flat underside, no geometry below the drum's top.
    addScaledSphere(b, 2, 24, 12, {1.95f, 1.8f, 1.95f}, {0.0f, 0.3f, 0.0f}, true);
    // The dome's top is at 0.3 + 1.8 = 2.1 m, so the finial rod starts 0.1 m inside it.
    addCylinder(b, 4, {0.0f, 2.0f, 0.0f}, 0.06f, 0.8f, 8);
    addEllipsoid(b, 4, {0.0f, 2.85f, 0.0f}, {0.15f, 0.15f, 0.15f});
}

void buildHedge(PieceBuilder& b) {
    box(b, 8, {-2.0f, 0.0f, -0.45f}, {2.0f, 1.0f, 0.45f});
    // Four rounded tops at x -1.5, -0.5, 0.5 and 1.5 along the box's upper edge.
    for (int k = 0; k < 4; ++k) addEllipsoid(b, 8, {-1.5f + float(k), 1.0f, 0.0f}, {0.6f, 0.25f, 0.5f});
}

void buildFlagpole(PieceBuilder& b) {
    box(b, 5, {-0.3f, 0.0f, -0.3f}, {0.3f, 0.3f, 0.3f});
    addCylinder(b, 4, {0.0f, 0.3f, 0.0f}, 0.06f, 6.0f, 10);
    addEllipsoid(b, 4, {0.0f, 6.35f, 0.0f}, {0.1f, 0.1f, 0.1f});
    // A material 7 flag runs from the pole's side out to x 1.8.
    box(b, 7, {0.06f, 5.0f, -0.02f}, {1.8f, 6.1f, 0.02f});
}

void buildStatue(PieceBuilder& b) {
    box(b, 5, {-0.6f, 0.0f, -0.6f}, {0.6f, 1.0f, 0.6f});
    box(b, 5, {-0.7f, 1.0f, -0.7f}, {0.7f, 1.12f, 0.7f});
    box(b, 4, {-0.22f, 1.12f, -0.12f}, {0.22f, 2.0f, 0.12f});
    box(b, 4, {-0.28f, 2.0f, -0.16f}, {0.28f, 2.75f, 0.16f});
    // A bar rolled by 1.1 rad beside the shoulders, forming a raised arm.
    addRolledBox(b, 4, {0.45f, 2.9f, 0.0f}, 1.1f, {0.45f, 0.08f, 0.08f});
    addEllipsoid(b, 4, {0.0f, 2.98f, 0.0f}, {0.17f, 0.2f, 0.17f});
}

void buildFlowerBed(PieceBuilder& b) {
    box(b, 5, {-1.5f, 0.0f, -1.5f}, {1.5f, 0.35f, -1.3f});
    box(b, 5, {-1.5f, 0.0f, 1.3f}, {1.5f, 0.35f, 1.5f});
    box(b, 5, {-1.5f, 0.0f, -1.3f}, {-1.3f, 0.35f, 1.3f});
    box(b, 5, {1.3f, 0.0f, -1.3f}, {1.5f, 0.35f, 1.3f});
    box(b, 8, {-1.3f, 0.0f, -1.3f}, {1.3f, 0.3f, 1.3f});
    // A 4 x 4 grid of material 7 flowers at x and z of -1, -0.34, 0.32 and 0.98.
    for (int l = 0; l < 16; ++l)
        addEllipsoid(b, 7, {float(l % 4) * 0.66f - 1.0f, 0.42f, float(l / 4) * 0.66f - 1.0f}, {0.18f, 0.14f, 0.18f});
}

void buildPicnicTable(PieceBuilder& b) {
    box(b, 1, {-0.9f, 0.72f, -0.45f}, {0.9f, 0.8f, 0.45f});
    for (float x : {-0.75f, 0.75f}) box(b, 1, {x - 0.05f, 0.0f, -0.4f}, {x + 0.05f, 0.72f, 0.4f});
    for (float z : {-0.8f, 0.8f}) {
        box(b, 1, {-0.9f, 0.42f, z - 0.15f}, {0.9f, 0.48f, z + 0.15f});
        box(b, 1, {-0.05f, 0.0f, z - 0.05f}, {0.05f, 0.42f, z + 0.05f});
    }
    // An umbrella pole from the table top, with a material 7 cone canopy at 2.1 m.
    addCylinder(b, 4, {0.0f, 0.8f, 0.0f}, 0.03f, 1.6f, 8);
    addCone(b, 7, {0.0f, 2.1f, 0.0f}, 1.4f, 0.5f, 12);
}

void buildBarrel(PieceBuilder& b) {
    addCylinder(b, 1, {0.0f, 0.0f, 0.0f}, 0.42f, 1.1f, 14);
    // The hoops are 0.02 m wider than the staves, so they stand proud of them.
    for (float y : {0.12f, 0.95f}) addCylinder(b, 4, {0.0f, y, 0.0f}, 0.44f, 0.06f, 14);
}

void buildCrates(PieceBuilder& b) {
    box(b, 1, {-0.9f, 0.0f, -0.5f}, {0.1f, 1.0f, 0.5f});
    box(b, 1, {0.2f, 0.0f, -0.4f}, {1.0f, 0.8f, 0.4f});
    // A third crate sits on the big one, yawed 0.4 rad.
    addYawedBox(b, 1, {-0.35f, 1.35f, 0.0f}, 0.4f, {0.35f, 0.35f, 0.35f});
    // Material 4 bands over both side faces of the big crate.
    for (float x : {-0.9f, 0.1f}) box(b, 4, {x - 0.02f, 0.0f, -0.52f}, {x + 0.02f, 1.0f, 0.52f});
}

void buildAnchor(PieceBuilder& b) {
    box(b, 5, {-0.6f, 0.0f, -0.4f}, {0.6f, 0.25f, 0.4f});
    box(b, 4, {-0.1f, 0.25f, -0.08f}, {0.1f, 2.6f, 0.08f});
    box(b, 4, {-0.7f, 2.2f, -0.07f}, {0.7f, 2.35f, 0.07f});
    addCylinder(b, 4, {0.0f, 2.6f, 0.0f}, 0.2f, 0.12f, 12);
    // Seven links trace the lower arc of a 0.8 m circle centred at y 1.1, from 1.1π to 1.9π. At t
    // = 1.5π a link sits at y 0.3, just above the 0.25 m base.
    for (int l = 0; l < 7; ++l) {
        const float t = (1.1f + 0.8f * float(l) / 6.0f) * kPi;
        addRolledBox(b, 4, {0.8f * std::cos(t), 1.1f + 0.8f * std::sin(t), 0.0f}, t + kPi / 2.0f,
                     {0.14f, 0.09f, 0.08f});
    }
}

void buildShipMast(PieceBuilder& b) {
    addCylinder(b, 1, {0.0f, 0.0f, 0.0f}, 0.2f, 9.0f, 12);
    // Two yards at 3.5 and 6.8 m, with the sail hung between them, a round top at 7.4 m and a
    // pennant near the tip.
    for (float y : {3.5f, 6.8f}) box(b, 1, {-1.8f, y - 0.08f, -0.08f}, {1.8f, y + 0.08f, 0.08f});
    box(b, 7, {-1.6f, 3.6f, 0.1f}, {1.6f, 6.6f, 0.14f});
    addCylinder(b, 1, {0.0f, 7.4f, 0.0f}, 0.55f, 0.5f, 12);
    box(b, 7, {0.2f, 8.6f, -0.02f}, {1.2f, 9.2f, 0.02f});
}

void buildTreasureChest(PieceBuilder& b) {
    box(b, 1, {-0.6f, 0.0f, -0.4f}, {0.6f, 0.6f, 0.4f});
    addRolledBox(b, 1, {0.0f, 0.62f, -0.55f}, 0.0f, {0.6f, 0.05f, 0.05f});
    // The two normalized axes are perpendicular (their dot product is 0.3 − 0.3 = 0). The lid is
    // therefore a thin plate standing behind the box, leaning back about 17°, with the rolled bar
    // above as its hinge.
    addFramedBox(b, 1, {0.0f, 0.95f, -0.6f}, {1.0f, 0.0f, 0.0f}, glm::normalize(vec3(0.0f, 0.3f, 1.0f)),
                 glm::normalize(vec3(0.0f, 1.0f, -0.3f)), {0.6f, 0.05f, 0.35f});
    for (float x : {-0.45f, 0.45f}) box(b, 4, {x - 0.04f, 0.0f, -0.42f}, {x + 0.04f, 0.62f, 0.42f});
    // A 3 x 3 pile of flattened material 9 ellipsoids on the open top.
    for (int l = 0; l < 9; ++l)
        addEllipsoid(b, 9, {float(l % 3) * 0.4f - 0.4f, 0.62f, float(l / 3) * 0.2f - 0.2f}, {0.13f, 0.06f, 0.13f});
}

// [SECTION] Pieces 32-49: western, fantasy and the rest of the construction set

void buildSaloonFront(PieceBuilder& b) {
    // Two piers and a header leave a 1.4 m door opening up to 2.4 m in a 5 m tall false front.
    box(b, 1, {-2.0f, 0.0f, -0.15f}, {-0.7f, 5.0f, 0.15f});
    box(b, 1, {0.7f, 0.0f, -0.15f}, {2.0f, 5.0f, 0.15f});
    box(b, 1, {-0.7f, 2.4f, -0.15f}, {0.7f, 5.0f, 0.15f});
    box(b, 0, {-1.6f, 3.6f, 0.15f}, {1.6f, 4.5f, 0.25f});
    box(b, 1, {-2.1f, 5.0f, -0.2f}, {2.1f, 5.2f, 0.2f});
    // The porch floor and the material 2 roof reach from the facade to z 2.0-2.1 and are held by
    // two posts.
    box(b, 1, {-2.0f, 0.0f, 0.15f}, {2.0f, 0.25f, 2.0f});
    box(b, 2, {-2.0f, 2.9f, 0.15f}, {2.0f, 3.05f, 2.1f});
    for (float x : {-1.85f, 1.85f}) box(b, 1, {x - 0.08f, 0.25f, 1.85f}, {x + 0.08f, 2.9f, 2.0f});
    // Two swing-door halves, each 0.66 m wide, inside the 1.4 m opening from 0.7 to 1.9 m up.
    for (float x : {-0.35f, 0.35f}) box(b, 1, {x - 0.33f, 0.7f, 0.05f}, {x + 0.33f, 1.9f, 0.1f});
    box(b, 3, {-1.75f, 1.2f, 0.14f}, {-0.95f, 2.2f, 0.18f});
    box(b, 3, {0.95f, 1.2f, 0.14f}, {1.75f, 2.2f, 0.18f});
}

void buildWaterTower(PieceBuilder& b) {
    for (float x : {-1.1f, 1.1f})
        for (float z : {-1.1f, 1.1f}) box(b, 1, {x - 0.12f, 0.0f, z - 0.12f}, {x + 0.12f, 4.0f, z + 0.12f});
    // Cross braces at mid-height between the leg pairs.
    for (float z : {-1.1f, 1.1f}) addYawedBox(b, 1, {0.0f, 2.0f, z}, 0.0f, {1.1f, 0.06f, 0.06f});
    box(b, 1, {-1.5f, 4.0f, -1.5f}, {1.5f, 4.15f, 1.5f});
    addCylinder(b, 1, {0.0f, 4.15f, 0.0f}, 1.4f, 2.2f, 18);
    for (float y : {4.5f, 5.9f}) addCylinder(b, 4, {0.0f, y, 0.0f}, 1.43f, 0.08f, 18);
    // The tank top is at 4.15 + 2.2 = 6.35 m, where the roof cone starts.
    addCone(b, 2, {0.0f, 6.35f, 0.0f}, 1.6f, 1.0f, 18);
}

void buildCactus(PieceBuilder& b) {
    addCylinder(b, 8, {0.0f, 0.0f, 0.0f}, 0.3f, 3.0f, 10);
    addEllipsoid(b, 8, {0.0f, 3.0f, 0.0f}, {0.3f, 0.3f, 0.3f});
    for (float s : {-1.0f, 1.0f}) {
        // The left arm starts higher (1.7 m) than the right (1.2 m). Each arm is a horizontal box
        // out from the trunk plus an upright cylinder at x ±0.65 with a round cap.
        const float y = s < 0.0f ? 1.7f : 1.2f;
        if (s < 0.0f)
            box(b, 8, {-0.8f, y, -0.18f}, {-0.2f, y + 0.36f, 0.18f});
        else
            box(b, 8, {0.2f, y, -0.18f}, {0.8f, y + 0.36f, 0.18f});
        addCylinder(b, 8, {0.65f * s, y, 0.0f}, 0.2f, 1.1f, 8);
        addEllipsoid(b, 8, {0.65f * s, y + 1.1f, 0.0f}, {0.2f, 0.2f, 0.2f});
    }
}

void buildCartWheel(PieceBuilder& b) {
    // A stand post behind the wheel, at z -0.35 to -0.2.
    box(b, 1, {-0.08f, 0.0f, -0.35f}, {0.08f, 1.1f, -0.2f});
    for (int i = 0; i < 14; ++i) {
        // Fourteen rim blocks on a 0.7 m circle centred 0.75 m up, each turned along the curve.
        // Each even i also adds a spoke at half radius, turned by t itself, so seven spokes run
        // from 0.02 m to 0.68 m.
        const float t = 2.0f * kPi * float(i) / 14.0f;
        addRolledBox(b, 1, {0.7f * std::cos(t), 0.75f + 0.7f * std::sin(t), 0.0f}, t + kPi / 2.0f,
                     {0.17f, 0.06f, 0.05f});
        if (i % 2 == 0)
            addRolledBox(b, 1, {0.35f * std::cos(t), 0.75f + 0.35f * std::sin(t), 0.0f}, t, {0.33f, 0.025f, 0.025f});
    }
    // The hub sits at z -0.1, between the wheel and the stand.
    addCylinder(b, 4, {0.0f, 0.75f, -0.1f}, 0.1f, 0.2f, 10);
}

void buildHitchingRail(PieceBuilder& b) {
    for (float x : {-1.4f, 1.4f}) box(b, 1, {x - 0.1f, 0.0f, -0.1f}, {x + 0.1f, 1.1f, 0.1f});
    box(b, 1, {-1.6f, 1.0f, -0.08f}, {1.6f, 1.15f, 0.08f});
    // A box with a material 3 inset, set in front of the rail.
    box(b, 1, {-1.0f, 0.0f, 0.4f}, {1.0f, 0.5f, 0.9f});
    box(b, 3, {-0.9f, 0.3f, 0.48f}, {0.9f, 0.45f, 0.82f});
}

void buildCastleWall(PieceBuilder& b) {
    box(b, 5, {-2.0f, 0.0f, -0.5f}, {2.0f, 4.0f, 0.5f}, 0.5f);
    // Four 0.7 m merlons stand on top of the 4 m wall.
    for (float x : {-1.6f, -0.53f, 0.53f, 1.6f}) box(b, 5, {x - 0.35f, 4.0f, -0.5f}, {x + 0.35f, 4.7f, 0.5f}, 0.5f);
}

void buildKeep(PieceBuilder& b) {
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 1.7f, 8.0f, 20);
    addCylinder(b, 5, {0.0f, 8.0f, 0.0f}, 2.0f, 0.4f, 20);
    for (int l = 0; l < 10; ++l) {
        // Turned so that the 0.4 m side faces the centre.
        const float t = 2.0f * kPi * float(l) / 10.0f;
        // Ten merlons on a 1.8 m circle, standing on the 8.0-8.4 m platform.
        addYawedBox(b, 5, {1.8f * std::cos(t), 8.75f, 1.8f * std::sin(t)}, -t, {0.2f, 0.35f, 0.3f});
    }
    box(b, 3, {-0.25f, 4.5f, 1.62f}, {0.25f, 5.6f, 1.75f});
    addCone(b, 2, {0.0f, 8.4f, 0.0f}, 1.6f, 3.2f, 20);
    // The flag pole rises from the cone's tip at 11.6 m, and the flag hangs at 12.1-12.55 m.
    addCylinder(b, 4, {0.0f, 11.6f, 0.0f}, 0.04f, 1.0f, 6);
    box(b, 7, {0.04f, 12.1f, -0.02f}, {0.9f, 12.55f, 0.02f});
}

void buildBanner(PieceBuilder& b) {
    addCylinder(b, 1, {0.0f, 0.0f, 0.0f}, 0.07f, 4.2f, 8);
    box(b, 1, {-0.6f, 3.9f, -0.04f}, {0.6f, 4.0f, 0.04f});
    box(b, 7, {-0.55f, 1.6f, 0.05f}, {0.55f, 3.9f, 0.09f});
    // The pointed tail is a single sheet: one triangle for each side.
    const vec3 p0{-0.55f, 1.6f, 0.07f}, p1{0.55f, 1.6f, 0.07f}, p2{0.0f, 1.1f, 0.07f};
    // Both triangles share the three corners, and the hints give them opposite normals. With every
    // UV at (0, 0), the tail takes a single texel of the texture.
    for (float s : {1.0f, -1.0f})
        render::addTriangle(b.meshFor(7), p0, p1, p2, {0.0f, 0.0f, s}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
}

void buildMagicCrystal(PieceBuilder& b) {
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 0.9f, 0.4f, 8);
    // Six segments and three rings make coarse, faceted spheres; the tall y scale stretches them
    // upright.
    addScaledSphere(b, 9, 6, 3, {0.45f, 1.2f, 0.45f}, {0.0f, 1.6f, 0.0f});
    addScaledSphere(b, 9, 6, 3, {0.22f, 0.55f, 0.22f}, {0.55f, 0.9f, 0.2f});
    addScaledSphere(b, 9, 6, 3, {0.2f, 0.45f, 0.2f}, {-0.45f, 0.8f, -0.25f});
}

void buildGiantMushroom(PieceBuilder& b) {
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 0.35f, 2.2f, 12);
    addEllipsoid(b, 2, {0.0f, 2.2f, 0.0f}, {1.5f, 0.9f, 1.5f});
    for (int l = 0; l < 7; ++l) {
        const float t = 2.0f * kPi * float(l) / 7.0f;
        // Seven spots on a 0.9 m circle across the cap, with one more on top.
        addEllipsoid(b, 9, {0.9f * std::cos(t), 2.75f, 0.9f * std::sin(t)}, {0.18f, 0.1f, 0.18f});
    }
    addEllipsoid(b, 9, {0.0f, 3.1f, 0.0f}, {0.2f, 0.1f, 0.2f});
}

// Quarter-circle arc of the curved wall and the curved glazing: chord ends at
// x +-2 on z 0, bulging to z 0.83.
constexpr float kCurveHalfChord = 2.0f;
// For a quarter circle with half chord 2, the radius is 2√2 ≈ 2.828 and the bulge is 2√2 − 2 ≈
// 0.8284 m. buildCurvedGlazing uses the same R and π/4.
constexpr float kCurveSagitta = 0.8284271f;

void buildCurvedWall(PieceBuilder& b) {
    // The wall body, plus two thicker material 1 bands at 0-0.25 m and 2.85-3.0 m, all on the same
    // arc.
    addCurvedWall(b, 0, kCurveHalfChord, kCurveSagitta, 0.0f, 3.0f, 0.25f, 16);
    addCurvedWall(b, 1, kCurveHalfChord, kCurveSagitta, 0.0f, 0.25f, 0.29f, 16);
    addCurvedWall(b, 1, kCurveHalfChord, kCurveSagitta, 2.85f, 3.0f, 0.29f, 16);
}

void buildGlassWall(PieceBuilder& b) { addGlazedPanel(b, 2.0f, 0.0f, 3.0f, 0.125f, 0.09f); }

void buildCurvedGlazing(PieceBuilder& b) {
    constexpr float R = 2.828427f;
    // phi is π/4. With the centre at z -2, t = ±phi gives x ±2, z 0, and t = 0 gives z 0.828.
    const float phi = std::asin(0.70710677f);
    const auto arc = [R](float t) { return vec3(R * std::sin(t), 0.0f, R * std::cos(t) - 2.0f); };
    // Six mullion angles from -π/4 to π/4 in steps of π/10.
    const auto angle = [phi](int l) { return 2.0f * phi * float(l) / 5.0f - phi; };
    for (int l = 0; l <= 5; ++l) {
        const float t = angle(l);
        // Each mullion is framed on the arc, with x along the tangent and z along the outward
        // radius. It is centred 1.5 m up with half height 1.5, so it spans 0-3 m.
        addFramedBox(b, 4, arc(t) + vec3(0.0f, 1.5f, 0.0f), {std::cos(t), 0.0f, -std::sin(t)}, {0.0f, 1.0f, 0.0f},
                     {std::sin(t), 0.0f, std::cos(t)}, {0.07f, 1.5f, 0.1f});
    }
    // Flat panes along the chords between mullions, 0.08 m apart, one facing
    // out and one facing in.
    render::MeshData& glass = b.meshFor(3);
    for (int i = 0; i < 5; ++i) {
        const float t0 = angle(i), t1 = angle(i + 1);
        const float tm = (t0 + t1) * 0.5f;
        // Each pane's normal is the radius at the segment's middle angle, so the pane lies flat
        // along the chord.
        const vec3 n{std::sin(tm), 0.0f, std::cos(tm)};
        for (float f : {0.04f, -0.04f}) {
            const vec3 q0 = arc(t0) + f * n, q1 = arc(t1) + f * n;
            const vec3 lo{0.0f, 0.1f, 0.0f}, hi{0.0f, 2.9f, 0.0f};
            const uint32_t base = uint32_t(glass.vertices.size());
            const vec3 normal = f > 0.0f ? n : -n;
            // The inner pane lists its corners in reverse order, so its triangles wind the other
            // way and face inward. The UVs stay on the same corners.
            if (f > 0.0f) {
                glass.vertices.push_back({q0 + lo, normal, {0.0f, 0.0f}});
                glass.vertices.push_back({q1 + lo, normal, {1.0f, 0.0f}});
                glass.vertices.push_back({q1 + hi, normal, {1.0f, 1.0f}});
                glass.vertices.push_back({q0 + hi, normal, {0.0f, 1.0f}});
            } else {
                glass.vertices.push_back({q0 + lo, normal, {0.0f, 0.0f}});
                glass.vertices.push_back({q0 + hi, normal, {0.0f, 1.0f}});
                glass.vertices.push_back({q1 + hi, normal, {1.0f, 1.0f}});
                glass.vertices.push_back({q1 + lo, normal, {1.0f, 0.0f}});
            }
            glass.indices.insert(glass.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    // The base spans the chord and reaches z 0.98842, 0.16 m past the arc's crown at 0.828.
    box(b, 4, {-2.1f, 0.0f, -0.16f}, {2.1f, 0.12f, 0.98842f});
}

void buildMirror(PieceBuilder& b) {
    // The mirror uses material 6, which builtInSurface makes fully metallic with roughness 0.025.
    // It sits inside a material 1 frame.
    box(b, 6, {-1.75f, 0.35f, -0.03f}, {1.75f, 2.8f, 0.03f});
    box(b, 1, {-2.0f, 0.0f, -0.12f}, {2.0f, 0.35f, 0.12f});
    box(b, 1, {-2.0f, 2.8f, -0.12f}, {2.0f, 3.0f, 0.12f});
    box(b, 1, {-2.0f, 0.0f, -0.12f}, {-1.75f, 3.0f, 0.12f});
    box(b, 1, {1.75f, 0.0f, -0.12f}, {2.0f, 3.0f, 0.12f});
}

void buildTallColumn(PieceBuilder& b) {
    // A base, a 5.4 m shaft and a capital: 6 m in all, twice buildColumn's height.
    box(b, 5, {-0.32f, 0.0f, -0.32f}, {0.32f, 0.3f, 0.32f});
    box(b, 5, {-0.22f, 0.3f, -0.22f}, {0.22f, 5.7f, 0.22f});
    box(b, 5, {-0.32f, 5.7f, -0.32f}, {0.32f, 6.0f, 0.32f});
}

void buildRoundColumn(PieceBuilder& b) {
    addCylinder(b, 5, {0.0f, 0.0f, 0.0f}, 0.45f, 0.28f, 20);
    addCylinder(b, 5, {0.0f, 0.28f, 0.0f}, 0.34f, 3.7f, 20);
    // Twelve flutes centred on the shaft surface at radius 0.34, half set into it. They run 2.13 ±
    // 1.85 m, from the base's top at 0.28 m to the capital at 3.98 m.
    for (int l = 0; l < 12; ++l) {
        const float t = 2.0f * kPi * float(l) / 12.0f;
        const float c = std::cos(t), s = std::sin(t);
        addFramedBox(b, 5, {0.34f * c, 2.13f, 0.34f * s}, {c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c},
                     {0.035f, 1.85f, 0.045f});
    }
    addCylinder(b, 5, {0.0f, 3.98f, 0.0f}, 0.42f, 0.22f, 20);
    box(b, 5, {-0.48f, 4.2f, -0.48f}, {0.48f, 4.5f, 0.48f});
}

void buildBeam(PieceBuilder& b) {
    box(b, 1, {-2.0f, 0.0f, -0.16f}, {2.0f, 0.36f, 0.16f});
    // End caps of material 4, slightly wider than the beam.
    box(b, 4, {-2.0f, 0.0f, -0.2f}, {-1.86f, 0.36f, 0.2f});
    box(b, 4, {1.86f, 0.0f, -0.2f}, {2.0f, 0.36f, 0.2f});
}

void buildRoofEdge(PieceBuilder& b) {
    box(b, 2, {-2.0f, 0.0f, -2.0f}, {2.0f, 0.18f, 2.0f}, 0.5f);
    // Two thin strips along the slab's front and back edges.
    box(b, 1, {-2.1f, 0.0f, -2.1f}, {2.1f, 0.1f, -1.95f});
    box(b, 1, {-2.1f, 0.0f, 1.95f}, {2.1f, 0.1f, 2.1f});
}

using Builder = void (*)(PieceBuilder&);

// One builder per non-stall piece; null where the shop stall builds the piece.
constexpr Builder kBuilders[kBuiltInPieceCount] = {
    buildWall, buildWindowWall, buildDoorWall, buildFloor, buildFlatRoof,
    [](PieceBuilder& b) { addGableRoof(b, 2.0f, 2.0f, 1.8f, 0.35f, 0.0f); },
    buildColumn, buildStairs, buildFence, buildBench, buildStreetLamp, buildBin, buildPlanter,
    nullptr, nullptr, buildToilets, nullptr, nullptr,
    buildLowWall, buildArch, buildRoundTower, buildDome, buildHedge, buildFlagpole, buildStatue, buildFlowerBed,
    buildPicnicTable, buildBarrel, buildCrates, buildAnchor, buildShipMast, buildTreasureChest,
    buildSaloonFront, buildWaterTower, buildCactus, buildCartWheel, buildHitchingRail, buildCastleWall, buildKeep,
    buildBanner, buildMagicCrystal, buildGiantMushroom,
    buildCurvedWall, buildGlassWall, buildCurvedGlazing, buildMirror, buildTallColumn, buildRoundColumn, buildBeam,
    buildRoofEdge,
};

} // namespace

// [SECTION] buildPiece

PieceInfo buildPiece(PieceId id) {
    PieceBuilder builder;
    // An id past the table builds an empty piece: no parts, zero bounds and radius, and an empty
    // name.
    if (id >= kBuiltInPieceCount) return finishPiece(builder, id, "", kCategoryStructure, kShopNone);
    const BuiltInRow& row = kBuiltIn[id];
    // Null builder entries (the food, drinks, ice-cream and souvenir rows) use the stall, which
    // takes only the row's name and shop kind.
    if (kBuilders[id] == nullptr) return buildShopStall(id, row.name, row.shop);
    kBuilders[id](builder);
    PieceInfo piece = finishPiece(builder, id, row.name, row.category, row.shop);
    // The theme is set after finishPiece, which always writes general.
    piece.theme = row.theme;
    return piece;
}

} // namespace zlvr::buildings

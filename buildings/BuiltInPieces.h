#pragma once
// The 50 built-in building pieces, generated in code at start-up.
//
// buildPiece (declared with the catalog) returns piece 0-49 finished; the
// helpers here are what it is made of. Generation is deterministic: the same
// id always gives the same meshes in the same vertex order. Parts come out in
// ascending material order, one per material that received triangles, every
// `modelMaterial` -1.

#include <string_view>

#include "buildings/PieceCatalog.h"
#include "buildings/PieceShapes.h"

namespace zlvr::buildings {

// Turns the builder's meshes into a catalog entry: one part per material with
// indices (ascending material order, meshes moved out of the builder), the box
// of all their vertices and half its diagonal as radius; theme 0, no model
// file, no model materials. A builder without triangles gives a piece without
// parts whose box and radius are zero.
PieceInfo finishPiece(PieceBuilder& builder, PieceId id, std::string_view name, PieceCategory category,
                      ShopKind shop);

// finishPiece with no shop kind, then the theme.
PieceInfo finishThemedPiece(PieceBuilder& builder, PieceId id, std::string_view name, PieceCategory category,
                            PieceTheme theme);

// The sign material of a stall selling `kind`: food 10, drinks 11, toilets 14,
// ice cream 12, souvenirs 13, anything else 15 (the generic "TIENDA").
BuildingMaterial shopSignMaterial(ShopKind kind);

// A whole shop stall (walls, counter, awning, a sign board reading the kind's
// sign on both sides and an emblem on top), finished with category "Tiendas"
// and the given shop kind.
PieceInfo buildShopStall(PieceId id, std::string_view name, ShopKind kind);

} // namespace zlvr::buildings

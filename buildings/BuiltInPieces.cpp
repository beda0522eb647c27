// Stand-in for the built-in piece shapes: every built-in piece has its name,
// category, theme and shop kind, but no parts and an empty box yet.

#include "buildings/PieceCatalog.h"

namespace zlvr::buildings {

namespace {

struct BuiltInRow {
    const char* name;
    PieceCategory category;
    PieceTheme theme;
    ShopKind shop;
};

constexpr BuiltInRow kBuiltIn[kBuiltInPieceCount] = {
    {"Pared", 0, 0, 0},
    {"Pared con ventana", 0, 0, 0},
    {"Pared con puerta", 0, 0, 0},
    {"Suelo", 0, 0, 0},
    {"Tejado plano", 1, 0, 0},
    {"Tejado a dos aguas", 1, 0, 0},
    {"Columna", 0, 0, 0},
    {"Escaleras", 0, 0, 0},
    {"Valla", 2, 0, 0},
    {"Banco", 2, 0, 0},
    {"Farola", 2, 0, 0},
    {"Papelera", 2, 0, 0},
    {"Jardinera", 2, 0, 0},
    {"Puesto de comida", 3, 0, 1},
    {"Puesto de bebidas", 3, 0, 2},
    {"Aseos", 3, 0, 3},
    {"Heladería", 3, 0, 4},
    {"Tienda de recuerdos", 3, 0, 5},
    {"Murete", 0, 0, 0},
    {"Arco", 0, 0, 0},
    {"Torre redonda", 0, 0, 0},
    {"Cúpula", 1, 0, 0},
    {"Seto", 2, 0, 0},
    {"Mástil con bandera", 2, 0, 0},
    {"Estatua", 2, 0, 0},
    {"Parterre", 2, 0, 0},
    {"Mesa con sombrilla", 2, 0, 0},
    {"Barril", 2, 1, 0},
    {"Cajas", 2, 1, 0},
    {"Ancla", 2, 1, 0},
    {"Mástil de barco", 2, 1, 0},
    {"Cofre del tesoro", 2, 1, 0},
    {"Fachada del saloon", 0, 2, 0},
    {"Depósito de agua", 0, 2, 0},
    {"Cactus", 2, 2, 0},
    {"Rueda de carreta", 2, 2, 0},
    {"Poste para caballos", 2, 2, 0},
    {"Muralla almenada", 0, 3, 0},
    {"Torreón", 0, 3, 0},
    {"Estandarte", 2, 3, 0},
    {"Cristal mágico", 2, 3, 0},
    {"Seta gigante", 2, 3, 0},
    {"Pared curva", 0, 0, 0},
    {"Pared de cristal", 0, 0, 0},
    {"Cristalera curva", 0, 0, 0},
    {"Espejo", 0, 0, 0},
    {"Columna alta", 0, 0, 0},
    {"Columna redonda", 0, 0, 0},
    {"Viga", 0, 0, 0},
    {"Faldón de tejado", 1, 0, 0},
};

} // namespace

PieceInfo buildPiece(PieceId id) {
    PieceInfo piece;
    piece.id = id;
    if (id >= kBuiltInPieceCount) return piece;
    const BuiltInRow& row = kBuiltIn[id];
    piece.name = row.name;
    piece.category = row.category;
    piece.theme = row.theme;
    piece.shop = row.shop;
    return piece;
}

} // namespace zlvr::buildings

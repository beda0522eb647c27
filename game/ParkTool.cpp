/*
 * Runs the park management tool. In the world it picks guests and places gates and sectors; in the
 * panel it shows tabs for summary, opinions, rides, sectors, staff, research and the selected
 * guest. updateInput sends clicks to one of three modes, in this order: sector drawing while
 * drawingSector is set, gate placing while placingGate is set, and otherwise guest picking. The
 * selected guest is kept as an index into the population plus a seed snapshot, and
 * forgetDepartedGuest drops it when that slot dies or is reused. needRows and thoughtRows turn
 * guest counts into sorted rows that drawOpinionsTab shows as bars with advice. Most controls
 * write straight into the shared population and management state.
 */
#include "game/ParkTool.h"

#include "engine/render/CameraView.h"
#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "management/ManagementState.h"
#include "management/ManagementSystem.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>
#include <string>

namespace zlvr::game {

namespace {

// Radius for finding the path node under a new gate.
constexpr float kGateReach = 8.0f;
// Radius passed to the guest pick along the mouse ray.
constexpr float kGuestPickRadius = 0.8f;
// Above this maximum-guest setting, the summary tab shows a performance warning.
constexpr uint32_t kGuestWarnLimit = 3000;
const ImVec4 kWarnColour(1.0f, 0.6f, 0.3f, 1.0f);

// Combo over gate modes 0 to 2, named by gateModeName. Returns true on any pick, even of the
// current mode.
bool gateModeCombo(const char* id, uint8_t& mode) {
    bool changed = false;
    const std::string current(guests::gateModeName(mode));
    if (ImGui::BeginCombo(id, current.c_str())) {
        for (uint8_t m = 0; m < 3; ++m) {
            const std::string label(guests::gateModeName(m));
            if (ImGui::Selectable(label.c_str(), m == mode)) {
                mode = m;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

// A short note after a name in a table cell (" (cerrada)"): on the name's line
// when it fits there, else on a line of its own. Wrapped in the sliver left
// beside a long name it would stand one letter to a line.
void nameNote(const ImVec4& colour, const char* note) {
    // Zero spacing, because the note carries its own leading space.
    ImGui::SameLine(0.0f, 0.0f);
    // When the note is wider than what is left of the line, it moves to a new line and drops its
    // leading spaces.
    if (ImGui::CalcTextSize(note).x > ImGui::GetContentRegionAvail().x) {
        ImGui::NewLine();
        while (*note == ' ') ++note;
    }
    ImGui::TextColored(colour, "%s", note);
}

// A selectable name that wraps at the cell's edge instead of being cut there;
// `hovered` tells whether the pointer is on it.
bool wrappedSelectable(const std::string& name, bool& hovered) {
    // An empty-labelled selectable is sized to the wrapped text's height. The cursor is then moved
    // back to its start and the name is drawn over it, and AllowOverlap lets the text sit on top.
    // Its ID is the same in every row, so the caller pushes a per-row ID.
    const ImVec2 start = ImGui::GetCursorPos();
    const float wrap = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::CalcTextSize(name.c_str(), nullptr, false, wrap).y;
    const bool clicked = ImGui::Selectable("##nombre", false, ImGuiSelectableFlags_AllowOverlap, ImVec2(0.0f, height));
    hovered = ImGui::IsItemHovered();
    ImGui::SetCursorPos(start);
    ImGui::PushTextWrapPos(start.x + wrap);
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopTextWrapPos();
    return clicked;
}

void drawOpinionRow(const OpinionRow& row) {
    // Praise is green. Complaints are red above 25 %, amber above 10 % and grey otherwise.
    const ImVec4 fill = row.praise          ? ImVec4(0.45f, 0.8f, 0.45f, 1.0f)
                        : row.share > 0.25f ? ImVec4(0.95f, 0.4f, 0.3f, 1.0f)
                        : row.share > 0.1f  ? ImVec4(0.95f, 0.7f, 0.3f, 1.0f)
                                            : ImVec4(0.75f, 0.75f, 0.75f, 1.0f);
    const std::string overlay = fmt::format("{:.0f} %", row.share * 100.0f);
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, fill);
    // The bar clamps the share to [0, 1], while the overlay prints the percentage unclamped.
    ImGui::ProgressBar(std::clamp(row.share, 0.0f, 1.0f), ImVec2(90.0f, 0.0f), overlay.c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::TextUnformatted(row.label);
    // Advice shows only for complaints held by more than 5 % of guests. The 98-pixel indent places
    // it past the 90-pixel bar.
    if (row.advice && !row.praise && row.share > 0.05f) {
        ImGui::Indent(98.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::TextWrapped("%s", row.advice);
        ImGui::PopStyleColor();
        ImGui::Unindent(98.0f);
    }
}

} // namespace

// The entries pair by index with needCounts[0..4], so reordering the table would put the wrong
// label on each count.
std::vector<OpinionRow> needRows(const guests::GuestSystem& gs) {
    static constexpr std::array<std::pair<const char*, const char*>, 5> kNeeds = {{
        {"Tienen hambre", "Pon más puestos de comida o helados, repartidos por el parque."},
        {"Tienen sed", "Pon más puestos de bebida cerca de donde pasa la gente."},
        {"Buscan un aseo", "Faltan aseos: pon más, sobre todo en zonas alejadas."},
        {"Se aburren", "Construye más atracciones (y variadas) o baja sus precios."},
        {"Están cansados", "Es normal tras muchas horas; con bancos junto a los caminos descansan."},
    }};
    std::vector<OpinionRow> rows;
    // No guests gives no rows, which also avoids dividing by zero.
    if (gs.guestsInPark == 0) return rows;
    for (size_t need = 0; need < kNeeds.size(); ++need)
        rows.push_back({kNeeds[need].first, kNeeds[need].second, float(gs.needCounts[need]) / float(gs.guestsInPark),
                        false});
    // The sort is stable, so needs with equal shares keep their table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const OpinionRow& a, const OpinionRow& b) { return a.share > b.share; });
    return rows;
}

OpinionRows thoughtRows(const guests::GuestSystem& gs) {
    struct ThoughtLine {
        // thought is an index into thoughtCounts. Complaint rows are drawn with their advice,
        // while praise rows have none.
        uint8_t thought;
        const char* label;
        const char* advice;
        bool complaint;
    };
    static constexpr std::array<ThoughtLine, 11> kThoughts = {{
        {7, "Algo les parece caro", "Baja los precios (entrada, atracciones o tiendas) en la pestaña Resumen.", true},
        {8, "No encuentran lo que buscan", "Conecta las atracciones y tiendas con caminos, o construye más.", true},
        {11, "Colas demasiado largas",
         "Pon más trenes, más vagones o más aforo en la cola, o construye otra atracción.", true},
        {12, "El parque está sucio", "Contrata más limpiadores en la pestaña Personal.", true},
        {16, "Caminos con demasiada gente",
         "Ensancha los caminos más llenos o haz otro camino en paralelo para repartir a la gente.", true},
        {13, "Se han mareado", "Algunas atracciones son muy intensas: haz alguna más suave.", true},
        {15, "Su atracción se averió", "Contrata mecánicos para que las arreglen antes.", true},
        {9, "Se van a casa", nullptr, true},
        {6, "Les ha encantado una atracción", nullptr, false},
        {10, "Comida rica", nullptr, false},
        {14, "Se han comprado un recuerdo", nullptr, false},
    }};
    OpinionRows out;
    float total = 0.0f;
    // Dividing by at least one keeps the shares finite when the park is empty.
    const float inPark = float(std::max<uint64_t>(gs.guestsInPark, 1));
    for (const ThoughtLine& line : kThoughts) {
        const float value = gs.thoughtCounts[line.thought];
        total += value;
        // Only counts of 0.5 or more make a row, but every count adds to total.
        if (value >= 0.5f) out.rows.push_back({line.label, line.advice, value / inPark, !line.complaint});
    }
    // Complaints come before praise, and each group is ordered by share, highest first.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const OpinionRow& a, const OpinionRow& b) {
        if (a.praise != b.praise) return !a.praise;
        return a.share > b.share;
    });
    // The note is also set when total is below one. A single count of 0.6 therefore makes a row
    // and still shows "nothing notable".
    out.nothingNotable = out.rows.empty() || total < 1.0f;
    return out;
}

ParkTool::ParkTool(guests::GuestPopulation& population, guests::GuestSystem& guestSystem, paths::PathNetwork& paths,
                   terrain::TerrainGrid& terrain, management::ManagementState& management,
                   management::ManagementSystem& managementSystem)
    : population(population), guestSystem(guestSystem), paths(paths), terrain(terrain), management(management),
      managementSystem(managementSystem) {}

// Leaving the tool cancels gate placement. Sector drawing and the guest selection stay as they
// are.
void ParkTool::onDeactivate() { placingGate = false; }

// Runs every frame, so a departed guest is dropped even while its tab is hidden.
void ParkTool::update(float) { forgetDepartedGuest(); }

// seedOwner records which index selectedSeed was read from. The first check after a new selection
// stores that guest's seed. Later, a different seed at the same index means the slot now holds
// another guest, so the selection is dropped. It is also dropped when the index is out of range or
// the guest is not alive.
void ParkTool::forgetDepartedGuest() {
    if (selectedGuest < 0) return;
    const auto& guests = population.guests;
    if (size_t(selectedGuest) >= guests.size() || !guests[size_t(selectedGuest)].alive) {
        selectedGuest = seedOwner = -1;
        return;
    }
    const uint32_t seed = guests[size_t(selectedGuest)].seed;
    if (seedOwner != selectedGuest) {
        seedOwner = selectedGuest;
        selectedSeed = seed;
    } else if (seed != selectedSeed) {
        selectedGuest = seedOwner = -1;
    }
}

void ParkTool::updateInput(const ToolContext& ctx) {
    const InputState& in = *ctx.input;
    const bool down = in.buttonDown(0);
    const bool press = in.buttonPressed(0);
    const bool release = in.buttonReleased(0);
    const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});

    // While a sector is being drawn, every click goes to it. A press sets corner A at the terrain
    // hit, and while the button is held corner B follows the pointer. Neither corner moves over
    // the UI or off the terrain.
    if (drawingSector) {
        const auto hit = terrain.raycast(ray, kPickRange);
        if (hit && !ctx.uiWantsMouse) {
            if (press) {
                cornerA = {hit->x, hit->z};
                cornerASet = true;
            }
            if (down && cornerASet) {
                cornerB = {hit->x, hit->z};
                cornerBSet = true;
            }
        }
        // Release ends the drawing even over the UI. A returned index of ~0 is not highlighted.
        if (cornerASet && cornerBSet && release) {
            const uint32_t index = managementSystem.addSector(cornerA, cornerB, std::string());
            if (index != ~uint32_t(0)) highlightedSector = index;
            drawingSector = cornerASet = cornerBSet = false;
        }
        return;
    }
    // Outside sector drawing, only fresh presses over the scene count.
    if (ctx.uiWantsMouse || !press) return;
    if (placingGate) {
        if (const auto hit = terrain.raycast(ray, kPickRange)) {
            // Placing stays on until a click lands near enough to a usable path node.
            if (addParkGate(*hit, newGateMode)) placingGate = false;
        }
        return;
    }
    const auto guest = guestSystem.pickGuest(ray, kGuestPickRadius);
    // A miss deselects. A hit selects the guest and asks drawUi to bring the guest tab forward for
    // one frame.
    showGuestTab = guest.has_value();
    selectedGuest = guest ? int32_t(*guest) : -1;
    // Resetting seedOwner makes the check below store the newly picked guest's seed.
    seedOwner = -1;
    forgetDepartedGuest();
}

bool ParkTool::addParkGate(glm::vec3 point, uint8_t mode) {
    const uint32_t node = paths.nearestNode(point, kGateReach);
    // The nearest node within kGateReach must have at least one path segment.
    if (node == paths::kNoIndex || paths.segmentsAtNode(node).empty()) return false;
    // A node that already has a gate only gets its mode changed, so there is never more than one
    // gate per node from here.
    for (guests::ParkGate& gate : population.gates) {
        if (gate.node == node) {
            gate.mode = mode;
            return true;
        }
    }
    guests::ParkGate gate;
    gate.node = node;
    gate.mode = mode;
    population.gates.push_back(gate);
    const int32_t old = population.defaultGateNode;
    // The new node becomes the default gate when there was none, when the old default node no
    // longer exists, or when this is the only gate.
    if (old < 0 || !paths.findNode(uint32_t(old)) || population.gates.size() == 1)
        population.defaultGateNode = int32_t(node);
    return true;
}

void ParkTool::removeGate(size_t index) {
    if (index >= population.gates.size()) return;
    population.gates.erase(population.gates.begin() + std::ptrdiff_t(index));
    // The default moves to the first remaining gate, whichever gate was removed, or to -1 when
    // none remain.
    population.defaultGateNode = population.gates.empty() ? -1 : int32_t(population.gates.front().node);
}

std::optional<glm::vec4> ParkTool::pendingSectorRect() const {
    // Empty until both corners are set. The corners come in the order drawn, not sorted, as (ax,
    // az, bx, bz).
    if (!drawingSector || !cornerASet || !cornerBSet) return std::nullopt;
    return glm::vec4(cornerA.x, cornerA.y, cornerB.x, cornerB.y);
}

// Each press cancels one thing, in this order: sector drawing, gate placing, then the guest
// selection. False means nothing was cancelled.
bool ParkTool::onEscape() {
    if (drawingSector) {
        drawingSector = cornerASet = cornerBSet = false;
        return true;
    }
    if (placingGate) {
        placingGate = false;
        return true;
    }
    if (selectedGuest >= 0) {
        selectedGuest = -1;
        return true;
    }
    return false;
}

void ParkTool::drawUi() {
    // Seven tabs do not fit the panel: they scroll rather than cut their names.
    if (!ImGui::BeginTabBar("parque", ImGuiTabBarFlags_FittingPolicyScroll)) {
        // The one-frame request to select the guest tab is dropped when the bar is not drawn.
        showGuestTab = false;
        return;
    }
    if (ImGui::BeginTabItem("Resumen")) {
        drawSummaryTab();
        ImGui::EndTabItem();
    }
    // Each show flag selects its tab for one frame and is cleared once that tab is drawn.
    if (ImGui::BeginTabItem("Opiniones", nullptr, showOpinionsTab ? ImGuiTabItemFlags_SetSelected : 0)) {
        showOpinionsTab = false;
        drawOpinionsTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Atracciones")) {
        drawRidesTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Sectores", nullptr, showSectorsTab ? ImGuiTabItemFlags_SetSelected : 0)) {
        showSectorsTab = false;
        drawSectorsTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Personal")) {
        drawStaffTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Investigación")) {
        drawResearchTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Visitante", nullptr, showGuestTab ? ImGuiTabItemFlags_SetSelected : 0)) {
        drawGuestTab();
        ImGui::EndTabItem();
    }
    // Cleared every frame, so a guest click selects the tab only once and the user can then switch
    // away.
    showGuestTab = false;
    ImGui::EndTabBar();
}

void ParkTool::drawSummaryTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    // Both figures cover the last minute. Income is signed, and expenses are shown with a minus
    // sign.
    ImGui::Text("Ingresos último minuto: %+.0f $", double(population.lastMinuteBalance));
    ImGui::Text("Gastos último minuto: -%.0f $", double(management.lastMinuteExpenses));
    ImGui::TextColored(grey, "(sueldos del personal e investigación)");

    ImGui::Text("Visitantes: %zu  (total %u)", size_t(guestSystem.guestsInPark), population.totalArrivals);
    ImGui::Text("Felicidad media: %.0f %%", double(guestSystem.averageHappiness));
    ImGui::TextColored(grey, "Viajes: %u  |  Compras: %u", guestSystem.ridesTaken, guestSystem.purchases);
    ImGui::TextColored(grey, "Se fueron contentos: %u  |  descontentos: %u", guestSystem.leftHappy,
                       guestSystem.leftUnhappy);

    const size_t litter = size_t(management.litter.count);
    // Up to 40 pieces of litter show in green. From 41 on, the text turns orange and asks for
    // cleaners.
    if (litter < 41) ImGui::TextColored(ImVec4(0.7f, 0.9f, 0.7f, 1.0f), "Basura en el suelo: %zu%s", litter, "");
    else
        ImGui::TextColored(ImVec4(1.0f, 0.55f, 0.35f, 1.0f), "Basura en el suelo: %zu%s", litter,
                           "  (¡contrata limpiadores!)");

    ImGui::SeparatorText("Puertas del parque");
    bool open = population.parkOpen != 0;
    if (ImGui::Checkbox("Parque abierto", &open)) population.parkOpen = open ? 1 : 0;

    // anyIn and anyOut count only gates whose path node still exists.
    bool anyIn = false, anyOut = false;
    for (size_t i = 0; i < population.gates.size(); ++i) {
        ImGui::PushID(int(i));
        const guests::ParkGate& gate = population.gates[i];
        const paths::PathNode* node = paths.findNode(gate.node);
        bool remove = false;
        if (node) {
            anyIn = anyIn || gate.mode != guests::ExitOnly;
            anyOut = anyOut || gate.mode != guests::EntryOnly;
            ImGui::Text("Puerta %zu", i + 1);
            ImGui::SameLine();
            if (ImGui::Button("Ir") && lookAt) lookAt(node->position, 40.0f);
            ImGui::SameLine();
            remove = ImGui::Button("Quitar");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(-1.0f);
            // Edits the gate's mode in place in the population.
            gateModeCombo("##modo", population.gates[i].mode);
        } else {
            ImGui::TextColored(kWarnColour, "Puerta %zu: su camino ya no existe", i + 1);
            remove = ImGui::Button("Quitar");
        }
        ImGui::Spacing();
        ImGui::PopID();
        // Removal happens after PopID, and stepping i back re-examines the gate that moved into
        // this slot. At i == 0 the unsigned index wraps, and the loop's increment brings it back
        // to 0.
        if (remove) {
            removeGate(i);
            --i;
        }
    }
    // Only the first warning that applies is shown.
    if (population.gates.empty()) ImGui::TextColored(kWarnColour, "Sin puertas: coloca una sobre un camino");
    else if (!anyIn) ImGui::TextColored(kWarnColour, "Ninguna puerta deja entrar: no llegará nadie");
    else if (!anyOut) ImGui::TextColored(kWarnColour, "Ninguna puerta deja salir: la gente no podrá irse");

    // The "###" suffix keeps the button's ID fixed while its label changes. Each click toggles
    // placing.
    if (ImGui::Button(placingGate ? "Haz clic en un extremo de camino...###anadir" : "Añadir puerta###anadir"))
        placingGate = !placingGate;
    ImGui::TextColored(grey, "La nueva puerta será:");
    ImGui::SameLine();
    gateModeCombo("##nuevomodo", newGateMode);
    ImGui::PushStyleColor(ImGuiCol_Text, grey);
    ImGui::TextWrapped("Con varias puertas la gente se reparte: entra por la que tenga menos cola y sale por la que "
                       "le pille más cerca. Separar la entrada de la salida evita atascos en la puerta.");
    ImGui::PopStyleColor();

    int maxGuests = int(population.maxGuests);
    // The range is 0 to 5000. Values above kGuestWarnLimit add the warning below.
    if (ImGui::SliderInt("Aforo máximo", &maxGuests, 0, 5000, "%d"))
        population.maxGuests = uint32_t(std::max(0, maxGuests));
    if (population.maxGuests > kGuestWarnLimit) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.55f, 0.3f, 1.0f));
        ImGui::TextWrapped("Te estás pasando: con más de %u visitantes a la vez el juego puede ir a tirones en muchos "
                           "ordenadores. Recomendado: %u o menos.",
                           kGuestWarnLimit, kGuestWarnLimit);
        ImGui::PopStyleColor();
    }

    ImGui::SeparatorText("Precios");
    // The price sliders write straight into the population's prices.
    ImGui::SliderFloat("Entrada", &population.entryPrice, 0.0f, 80.0f, "%.0f $");
    ImGui::SliderFloat("Montañas rusas", &population.coasterPrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Toboganes", &population.slidePrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Atracciones planas", &population.flatRidePrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Comida", &population.foodPrice, 0.0f, 20.0f, "%.1f $");
    ImGui::SliderFloat("Bebida", &population.drinkPrice, 0.0f, 15.0f, "%.1f $");
    ImGui::SliderFloat("Aseos", &population.toiletPrice, 0.0f, 5.0f, "%.1f $");
    // Ice cream and souvenir prices appear only once their research is done.
    if (management.researchDone[management::IceCreamStand])
        ImGui::SliderFloat("Helados", &population.iceCreamPrice, 0.0f, 15.0f, "%.1f $");
    if (management.researchDone[management::SouvenirShop])
        ImGui::SliderFloat("Recuerdos", &population.souvenirPrice, 0.0f, 40.0f, "%.1f $");
}

void ParkTool::drawOpinionsTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    const guests::GuestSystem& gs = guestSystem;
    // With an empty park the tab shows only this note, so the shares below never divide by zero.
    if (gs.guestsInPark == 0) {
        ImGui::TextColored(grey, "Todavía no hay visitantes en el parque.");
        return;
    }
    const float inPark = float(gs.guestsInPark);
    ImGui::Text("Felicidad media: %.0f %%", double(gs.averageHappiness));
    // needCounts[5] is read as the number of unhappy guests. Above 20 % the line turns orange.
    const float unhappyShare = float(gs.needCounts[5]) / inPark;
    ImGui::TextColored(unhappyShare > 0.2f ? ImVec4(1.0f, 0.55f, 0.35f, 1.0f) : ImVec4(0.7f, 0.9f, 0.7f, 1.0f),
                       "Descontentos: %u de %zu (%.0f %%)", gs.needCounts[5], size_t(gs.guestsInPark),
                       double(unhappyShare * 100.0f));
    ImGui::TextColored(grey, "Se fueron contentos: %u  |  descontentos: %u", gs.leftHappy, gs.leftUnhappy);

    ImGui::SeparatorText("Qué les falta ahora");
    for (const OpinionRow& row : needRows(gs)) drawOpinionRow(row);

    ImGui::SeparatorText("De qué se quejan (últimos minutos)");
    const OpinionRows thoughts = thoughtRows(gs);
    if (thoughts.nothingNotable) ImGui::TextColored(grey, "Nada destacable por ahora.");
    for (const OpinionRow& row : thoughts.rows) drawOpinionRow(row);
    ImGui::TextColored(grey, "(%% de los visitantes que lo han pensado hace poco)");

    ImGui::SeparatorText("Dónde se amontona la gente");
    if (gs.crowdSpots.empty()) {
        ImGui::TextColored(grey, "Por ahora se puede andar bien por todo el parque.");
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, grey);
    ImGui::TextWrapped("Pulsa para ir a verlo. Un camino más ancho (o otro en paralelo) reparte a la gente.");
    ImGui::PopStyleColor();
    for (size_t i = 0; i < gs.crowdSpots.size(); ++i) {
        const guests::CrowdSpot& spot = gs.crowdSpots[i];
        // The "##agolpe" suffix with the index keeps spots with equal counts apart.
        const std::string label = fmt::format("{} personas apretujadas##agolpe{}", spot.count, i);
        // Clicking moves the camera to the spot when lookAt is set.
        if (ImGui::Selectable(label.c_str()) && lookAt) lookAt(spot.centre, 45.0f);
    }
}

void ParkTool::drawRidesTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    if (guestSystem.destinations.empty()) {
        ImGui::TextColored(grey, "Todavía no hay atracciones ni tiendas");
        return;
    }
    // The figures and the buttons take the width they need; the names take
    // the rest and wrap there.
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    // The narrower cell padding is pushed only around BeginTable.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, ImGui::GetStyle().CellPadding.y));
    const bool table = ImGui::BeginTable("atracciones", 6, flags);
    ImGui::PopStyleVar();
    if (table) {
        ImGui::TableSetupColumn("Nombre", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("A bordo", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("Cola", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("Clientes", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("Ingresos", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableHeadersRow();
        for (size_t i = 0; i < guestSystem.destinations.size(); ++i) {
            const guests::Destination& d = guestSystem.destinations[i];
            // kind 0 is a shop. Any other kind is a ride, with a rideIndex into the management
            // state.
            const bool ride = d.kind != 0;
            const bool broken = ride && management.isRideBroken(size_t(d.rideIndex));
            // Null for shops and for a ride index past the upkeep list. The tooltip then has no
            // reliability line.
            const management::RideUpkeep* upkeep =
                ride && d.rideIndex < management.upkeep.size() ? &management.upkeep[size_t(d.rideIndex)] : nullptr;
            ImGui::PushID(int(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            bool hovered = false;
            // Clicking frames a ride from 70 away and a shop from 30.
            if (wrappedSelectable(d.name, hovered) && lookAt) lookAt(d.position, ride ? 70.0f : 30.0f);
            if (hovered) {
                if (upkeep)
                    ImGui::SetTooltip("Clic: ir hasta ella\nFiabilidad: %.0f %%  |  Averías: %u",
                                      double(upkeep->reliability * 100.0f), upkeep->breakdowns);
                else
                    ImGui::SetTooltip("Clic: ir hasta ella");
            }
            // Only one note is shown: no path first, then broken, then closed.
            if (d.nodeA == -1) nameNote(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), " (sin camino)");
            else if (broken) nameNote(ImVec4(1.0f, 0.35f, 0.3f, 1.0f), " (¡AVERIADA!)");
            else if (ride && !d.info.operating) nameNote(ImGui::GetStyle().Colors[ImGuiCol_Text], " (cerrada)");
            ImGui::TableNextColumn();
            // Shops have no riders or queue, so they show "-".
            if (ride) ImGui::Text("%zu", d.riders.size());
            else ImGui::TextUnformatted("-");
            ImGui::TableNextColumn();
            if (ride) ImGui::Text("%zu", d.queue.size());
            else ImGui::TextUnformatted("-");
            ImGui::TableNextColumn();
            ImGui::Text("%u", d.customers);
            ImGui::TableNextColumn();
            ImGui::Text("%.0f $", double(d.income));
            ImGui::TableNextColumn();
            // A broken ride offers an urgent repair. Otherwise, a ride gets a POV button when
            // rideAlong is set.
            if (ride && broken) {
                if (ImGui::SmallButton("Reparar")) managementSystem.repairRideNow(size_t(d.rideIndex));
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("Reparación urgente sin esperar al mecánico: %.0f $",
                                      double(management::kUrgentRepairPrice));
            } else if (ride && rideAlong && ImGui::SmallButton("POV")) {
                rideAlong(size_t(d.rideIndex));
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, grey);
    ImGui::TextWrapped("Las atracciones se desgastan al funcionar y pueden averiarse. Los mecánicos las reparan y "
                       "revisan. Pasa el ratón por el nombre para ver su fiabilidad.");
    ImGui::PopStyleColor();
}

void ParkTool::drawSectorsTab() {
    // Cleared each frame and set again only while the pointer is on a sector's remove button or
    // its stats.
    highlightedSector.reset();
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    ImGui::PushStyleColor(ImGuiCol_Text, grey);
    ImGui::TextWrapped("Un sector es una zona del parque. Sirve para ver por separado cómo va cada parte y para que "
                       "un limpiador trabaje solo ahí (se elige en la pestaña Personal).");
    ImGui::PopStyleColor();
    if (drawingSector) {
        ImGui::TextColored(ImVec4(0.95f, 0.9f, 0.4f, 1.0f), "Arrastra el ratón por el suelo de una esquina a la otra");
        // Cancel also clears both corners, so the next drawing starts fresh.
        if (ImGui::Button("Cancelar", ImVec2(-1.0f, 0.0f))) drawingSector = cornerASet = cornerBSet = false;
    } else if (ImGui::Button("Dibujar un sector nuevo", ImVec2(-1.0f, 0.0f))) {
        drawingSector = true;
        cornerASet = cornerBSet = false;
    }
    if (management.sectors.empty()) {
        ImGui::TextColored(grey, "Todavía no hay sectores.");
        return;
    }
    const float panelWidth = ImGui::GetContentRegionAvail().x;
    for (size_t i = 0; i < management.sectors.size(); ++i) {
        management::Sector& sector = management.sectors[i];
        ImGui::Separator();
        ImGui::PushID(int(i));
        const glm::vec3 c = management::sectorPalette[sector.colour % 6];
        if (ImGui::ColorButton("##color", ImVec4(c.r, c.g, c.b, 1.0f), ImGuiColorEditFlags_NoTooltip,
                               ImVec2(18.0f, 18.0f)))
            sector.colour = uint8_t((sector.colour % 6 + 1) % 6);
        ImGui::SameLine();
        // Names are edited through a 64-byte buffer. A longer name shows cut to 63 bytes, and any
        // edit stores the cut text.
        char name[64] = {};
        sector.name.copy(name, sizeof(name) - 1);
        ImGui::SetNextItemWidth(std::max(1.0f, panelWidth - 120.0f));
        if (ImGui::InputText("##nombre", name, sizeof(name))) sector.name = name;
        ImGui::SameLine();
        const float width = sector.maxX - sector.minX, depth = sector.maxZ - sector.minZ;
        if (ImGui::SmallButton("Ir") && lookAt)
            lookAt(glm::vec3((sector.minX + sector.maxX) * 0.5f, 0.0f, (sector.minZ + sector.maxZ) * 0.5f),
                   std::max(width, depth) * 1.3f + 20.0f);
        ImGui::SameLine();
        const bool remove = ImGui::SmallButton("Quitar");
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) highlightedSector = uint32_t(i);

        const management::SectorStats stats =
            i < managementSystem.sectorStats.size() ? managementSystem.sectorStats[i] : management::SectorStats{};
        ImGui::TextColored(grey, "%.0f x %.0f m", double(width), double(depth));
        ImGui::Text("Visitantes: %u   Felicidad: %.0f %%", stats.visitors, double(stats.averageHappiness));
        if (stats.unhappy > 0) {
            ImGui::SameLine();
            ImGui::TextColored(ImVec4(1.0f, 0.6f, 0.4f, 1.0f), "(%u descontentos)", stats.unhappy);
        }
        ImGui::Text("Atracciones: %u   Tiendas: %u   Ingresos: %.0f $", stats.rides, stats.shops,
                    double(stats.income));
        ImGui::BeginGroup();
        // Litter under 26 shows in green, otherwise in orange.
        ImGui::TextColored(stats.litter < 26 ? ImVec4(0.7f, 0.9f, 0.7f, 1.0f) : ImVec4(1.0f, 0.55f, 0.35f, 1.0f),
                           "Basura: %u", stats.litter);
        ImGui::SameLine();
        ImGui::Text("  Limpiadores de la zona: %u", stats.staffCount);
        ImGui::EndGroup();
        if (ImGui::IsItemHovered()) highlightedSector = uint32_t(i);
        ImGui::PopID();
        // Removal happens after PopID. The highlight is dropped for the removed index, and i steps
        // back, wrapping at 0 as in the gate loop.
        if (remove) {
            managementSystem.removeSector(uint32_t(i));
            if (highlightedSector == uint32_t(i)) highlightedSector.reset();
            --i;
        }
    }
}

void ParkTool::drawStaffTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    const ImVec4 idleColour(0.55f, 0.75f, 1.0f, 1.0f);
    const char* tips[2] = {"Barre la basura y vacía papeleras. Sueldo: %.0f $/min",
                           "Repara averías y revisa atracciones. Sueldo: %.0f $/min"};
    bool noPaths = false;
    // One hire button for each of the two staff kinds, with a tooltip giving that kind's wage.
    for (uint8_t kind = 0; kind < 2; ++kind) {
        const std::string label =
            fmt::format("Contratar {} ({:.0f} $)", management::staffKindName(kind),
                        management::staffHirePrice(kind));
        // A result of -1 from hireStaff opens a popup asking for paths first.
        if (ImGui::Button(label.c_str(), ImVec2(-1.0f, 0.0f)) &&
            managementSystem.hireStaff(management::StaffKind(kind)) == -1)
            noPaths = true;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip(tips[kind], double(management::staffWagePerMinute(kind)));
    }
    if (noPaths) ImGui::OpenPopup("sin caminos");
    if (ImGui::BeginPopup("sin caminos")) {
        ImGui::TextUnformatted("Construye caminos primero: el personal se mueve por ellos.");
        ImGui::EndPopup();
    }

    ImGui::Text("Limpiadores: %zu  |  Mecánicos: %zu", size_t(management.countStaff(management::Cleaner)),
                size_t(management.countStaff(management::Mechanic)));
    ImGui::TextColored(grey, "Barrido: %u  |  Papeleras vaciadas: %u", management.litterSwept,
                       management.binsEmptied);
    ImGui::TextColored(grey, "Reparaciones: %u", management.repairs);

    const auto idle = [](const management::StaffMember& m) {
        // A staff member counts as idle after patrolling for at least kStaffIdleAfter. Such
        // members are counted here and tinted in the table.
        return m.phase == management::Patrolling && m.idleTime >= management::kStaffIdleAfter;
    };
    size_t idleCount = 0;
    for (const management::StaffMember& m : management.staff)
        if (m.alive && idle(m)) ++idleCount;
    if (idleCount > 0)
        ImGui::TextColored(idleColour, "Sin nada que hacer: %zu (sobra personal o no llega a la basura)", idleCount);

    // The table is drawn tight (cells and frames padded by 4 pixels across) so
    // that four columns fit the panel. The zone list is as wide as its
    // longest choice (up to half the panel): a share of the width by its
    // header would cut the sector names.
    const float tight = 4.0f;
    float zoneWidth = ImGui::CalcTextSize("Todo el parque").x;
    for (const management::Sector& sector : management.sectors)
        zoneWidth = std::max(zoneWidth, ImGui::CalcTextSize(sector.name.c_str()).x);
    zoneWidth += ImGui::GetFrameHeight() + 2.0f * tight;
    zoneWidth = std::min(zoneWidth, 0.5f * ImGui::GetContentRegionAvail().x);
    // Names are measured too: a fitted column would wrap them at its own
    // last width and never grow.
    float nameWidth = 0.0f;
    // Measured with the same "kind #n" text as the rows use, skipping dead staff as the rows do.
    for (size_t i = 0; i < management.staff.size(); ++i) {
        if (!management.staff[i].alive) continue;
        const std::string name = fmt::format("{} #{}", management::staffKindName(management.staff[i].kind), i + 1);
        nameWidth = std::max(nameWidth, ImGui::CalcTextSize(name.c_str()).x);
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(tight, ImGui::GetStyle().CellPadding.y));
    const bool table = ImGui::BeginTable("personal", 4, flags);
    ImGui::PopStyleVar();
    // CellPadding is already popped and FramePadding not yet pushed, so returning here leaves the
    // style stack balanced.
    if (!table) return;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(tight, ImGui::GetStyle().FramePadding.y));
    ImGui::TableSetupColumn("Empleado", ImGuiTableColumnFlags_WidthFixed, nameWidth);
    ImGui::TableSetupColumn("Haciendo", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Zona", ImGuiTableColumnFlags_WidthFixed, zoneWidth);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < management.staff.size(); ++i) {
        management::StaffMember& member = management.staff[i];
        if (!member.alive) continue;
        const bool mechanic = member.kind == management::Mechanic;
        ImGui::PushID(int(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(mechanic ? ImVec4(1.0f, 0.7f, 0.3f, 1.0f) : ImVec4(0.5f, 0.9f, 0.5f, 1.0f), "%s #%u",
                           std::string(management::staffKindName(member.kind)).c_str(), unsigned(i + 1));
        ImGui::TableNextColumn();
        const std::string activity = managementSystem.staffActivityText(member);
        if (idle(member)) ImGui::TextColored(idleColour, "%s", activity.c_str());
        else ImGui::TextUnformatted(activity.c_str());
        ImGui::TableNextColumn();
        // Mechanics always cover the whole park. Cleaners get a zone combo, where -1 means the
        // whole park and an out-of-range sector also shows as the whole park.
        if (mechanic) {
            ImGui::TextColored(grey, "todo el parque");
        } else {
            const int32_t current = member.sector;
            const bool valid = current >= 0 && size_t(current) < management.sectors.size();
            const char* preview = valid ? management.sectors[size_t(current)].name.c_str() : "Todo el parque";
            ImGui::SetNextItemWidth(-1.0f);
            if (ImGui::BeginCombo("##zona", preview)) {
                if (ImGui::Selectable("Todo el parque", !valid)) member.sector = -1;
                for (size_t k = 0; k < management.sectors.size(); ++k) {
                    ImGui::PushID(int(k));
                    if (ImGui::Selectable(management.sectors[k].name.c_str(), current == int32_t(k)))
                        member.sector = int32_t(k);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
        ImGui::TableNextColumn();
        const bool fire = ImGui::SmallButton("Despedir");
        ImGui::PopID();
        // Fired after PopID, by index into the staff list.
        if (fire) managementSystem.fireStaff(uint32_t(i));
    }
    ImGui::PopStyleVar();
    ImGui::EndTable();
}

void ParkTool::drawResearchTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    ImGui::TextUnformatted("Presupuesto ($ por minuto):");
    const char* labels[5] = {"Nada", "25", "50", "100", "200"};
    const int budgets[5] = {0, 25, 50, 100, 200};
    // The budget is matched as a whole number, so a budget not in the list shows no radio
    // selected.
    const int current = int(management.researchBudget);
    for (int k = 0; k < 5; ++k) {
        if (k > 0) ImGui::SameLine();
        if (ImGui::RadioButton(labels[k], current == budgets[k])) management.researchBudget = float(budgets[k]);
    }
    ImGui::Spacing();
    for (uint8_t item = 0; item < management::kResearchItemCount; ++item) {
        ImGui::PushID(item);
        const std::string name(management::researchItemName(item));
        if (management.researchDone[item]) {
            ImGui::TextColored(ImVec4(0.5f, 0.95f, 0.55f, 1.0f), "%s  (terminado)", name.c_str());
        } else if (ImGui::RadioButton(name.c_str(), management.currentResearch == item)) {
            management.currentResearch = item;
        }
        const std::string description(management::researchDescription(item));
        ImGui::PushStyleColor(ImGuiCol_Text, grey);
        ImGui::TextWrapped("%s", description.c_str());
        ImGui::PopStyleColor();
        const float cost = management::researchCost(item);
        const float progress = management.researchProgress[item];
        const std::string overlay = fmt::format("{:.0f} / {:.0f}", progress, cost);
        // A zero cost shows a full bar instead of dividing by zero.
        ImGui::ProgressBar(cost > 0.0f ? progress / cost : 1.0f, ImVec2(-1.0f, 0.0f), overlay.c_str());
        ImGui::PopID();
    }
    const uint8_t item = management.currentResearch;
    // Minutes left are the remaining cost divided by the per-minute budget. For example, cost 500,
    // progress 200 and budget 50 give 6.0.
    if (management.researchBudget > 0.0f && item < management::kResearchItemCount && !management.researchDone[item])
        ImGui::TextColored(grey, "Tiempo restante: %.1f min",
                           double((management::researchCost(item) - management.researchProgress[item]) /
                                  management.researchBudget));
}

void ParkTool::drawGuestTab() {
    const auto& guests = population.guests;
    // Checked again here, so a guest that left this frame is never indexed.
    forgetDepartedGuest();
    if (selectedGuest < 0) {
        ImGui::TextDisabled("Haz clic sobre un visitante para ver cómo está");
        return;
    }
    const guests::Guest& g = guests[size_t(selectedGuest)];
    ImGui::Text("Visitante #%u  -  %s", unsigned(selectedGuest), std::string(guests::guestStateName(g.state)).c_str());
    ImGui::Text("Dinero: %.0f $  |  Felicidad: %.0f %%", double(g.money), double(g.happiness));
    // timeInPark is divided by 60 for the minutes shown.
    ImGui::Text("En el parque: %.0f min", double(g.timeInPark / 60.0f));
    if (g.destination >= 0 && size_t(g.destination) < guestSystem.destinations.size())
        ImGui::Text("Va a: %s", guestSystem.destinations[size_t(g.destination)].name.c_str());
    if (g.thought != guests::NoThought) {
        const std::string text(guests::thoughtText(g.thought));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.9f, 1.0f, 1.0f));
        ImGui::TextWrapped("\"%s\"", text.c_str());
        ImGui::PopStyleColor();
    }
    // The bar width follows the global font scale.
    const float barWidth = 160.0f * ImGui::GetIO().FontGlobalScale;
    for (uint8_t need = 0; need < guests::kNeedCount; ++need) {
        // Needs are divided by 100 to fill the bar. Above 60 the bar turns red.
        const float value = g.needs[need] / 100.0f;
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram,
                              value > 0.6f ? ImVec4(0.9f, 0.35f, 0.25f, 1.0f) : ImVec4(0.35f, 0.7f, 0.4f, 1.0f));
        ImGui::ProgressBar(value, ImVec2(barWidth, 0.0f), "");
        ImGui::PopStyleColor();
        ImGui::SameLine();
        ImGui::TextUnformatted(std::string(guests::needName(need)).c_str());
    }
}

} // namespace zlvr::game

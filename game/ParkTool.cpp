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
#include <string>

namespace zlvr::game {

namespace {

constexpr float kPickRange = 4000.0f;
constexpr float kGateReach = 8.0f;
constexpr float kGuestPickRadius = 0.8f;
constexpr uint32_t kGuestWarnLimit = 3000;
const ImVec4 kWarnColour(1.0f, 0.6f, 0.3f, 1.0f);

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

} // namespace

ParkTool::ParkTool(guests::GuestPopulation& population, guests::GuestSystem& guestSystem, paths::PathNetwork& paths,
                   terrain::TerrainGrid& terrain, management::ManagementState& management,
                   management::ManagementSystem& managementSystem)
    : population(population), guestSystem(guestSystem), paths(paths), terrain(terrain), management(management),
      managementSystem(managementSystem) {}

void ParkTool::onDeactivate() { placingGate = false; }

void ParkTool::updateInput(const ToolContext& ctx) {
    const InputState& in = *ctx.input;
    // Press and release are tracked here too, so a tool switched on with the
    // button held sees no press.
    const bool down = in.buttonDown(0);
    const bool press = down && !in.prevMouseButtons[0];
    const bool release = !down && in.prevMouseButtons[0];
    wasDown = down;
    const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});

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
        if (cornerASet && cornerBSet && release) {
            const uint32_t index = managementSystem.addSector(cornerA, cornerB, std::string());
            if (index != ~uint32_t(0)) highlightedSector = index;
            drawingSector = cornerASet = cornerBSet = false;
        }
        return;
    }
    if (ctx.uiWantsMouse || !press) return;
    if (placingGate) {
        if (const auto hit = terrain.raycast(ray, kPickRange)) {
            if (addParkGate(*hit, newGateMode)) placingGate = false;
        }
        return;
    }
    const auto guest = guestSystem.pickGuest(ray, kGuestPickRadius);
    showGuestTab = guest.has_value();
    selectedGuest = guest ? int32_t(*guest) : -1;
}

bool ParkTool::addParkGate(glm::vec3 point, uint8_t mode) {
    const uint32_t node = paths.nearestNode(point, kGateReach);
    if (node == paths::kNoIndex || paths.segmentsAtNode(node).empty()) return false;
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
    if (old < 0 || !paths.findNode(uint32_t(old)) || population.gates.size() == 1)
        population.defaultGateNode = int32_t(node);
    return true;
}

void ParkTool::removeGate(size_t index) {
    if (index >= population.gates.size()) return;
    population.gates.erase(population.gates.begin() + std::ptrdiff_t(index));
    population.defaultGateNode = population.gates.empty() ? -1 : int32_t(population.gates.front().node);
}

std::optional<glm::vec4> ParkTool::pendingSectorRect() const {
    if (!drawingSector || !cornerASet || !cornerBSet) return std::nullopt;
    return glm::vec4(cornerA.x, cornerA.y, cornerB.x, cornerB.y);
}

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
    if (!ImGui::BeginTabBar("parque")) {
        showGuestTab = false;
        return;
    }
    if (ImGui::BeginTabItem("Resumen")) {
        drawSummaryTab();
        ImGui::EndTabItem();
    }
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
    showGuestTab = false;
    ImGui::EndTabBar();
}

void ParkTool::drawSummaryTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    ImGui::Text("Ingresos último minuto: %+.0f $", double(population.lastMinuteBalance));
    ImGui::Text("Gastos último minuto: -%.0f $", double(management.lastMinuteExpenses));
    ImGui::TextColored(grey, "(sueldos del personal e investigación)");

    ImGui::Text("Visitantes: %zu  (total %u)", size_t(guestSystem.guestsInPark), population.totalArrivals);
    ImGui::Text("Felicidad media: %.0f %%", double(guestSystem.averageHappiness));
    ImGui::TextColored(grey, "Viajes: %u  |  Compras: %u", guestSystem.ridesTaken, guestSystem.purchases);
    ImGui::TextColored(grey, "Se fueron contentos: %u  |  descontentos: %u", guestSystem.leftHappy,
                       guestSystem.leftUnhappy);

    const size_t litter = size_t(management.litter.count);
    if (litter < 41) ImGui::TextColored(ImVec4(0.7f, 0.9f, 0.7f, 1.0f), "Basura en el suelo: %zu%s", litter, "");
    else
        ImGui::TextColored(ImVec4(1.0f, 0.55f, 0.35f, 1.0f), "Basura en el suelo: %zu%s", litter,
                           "  (¡contrata limpiadores!)");

    ImGui::SeparatorText("Puertas del parque");
    bool open = population.parkOpen != 0;
    if (ImGui::Checkbox("Parque abierto", &open)) population.parkOpen = open ? 1 : 0;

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
            gateModeCombo("##modo", population.gates[i].mode);
        } else {
            ImGui::TextColored(kWarnColour, "Puerta %zu: su camino ya no existe", i + 1);
            remove = ImGui::Button("Quitar");
        }
        ImGui::Spacing();
        ImGui::PopID();
        if (remove) {
            removeGate(i);
            --i;
        }
    }
    if (population.gates.empty()) ImGui::TextColored(kWarnColour, "Sin puertas: coloca una sobre un camino");
    else if (!anyIn) ImGui::TextColored(kWarnColour, "Ninguna puerta deja entrar: no llegará nadie");
    else if (!anyOut) ImGui::TextColored(kWarnColour, "Ninguna puerta deja salir: la gente no podrá irse");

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
    if (ImGui::SliderInt("Aforo máximo", &maxGuests, 0, 5000, "%d")) population.maxGuests = uint32_t(std::max(0, maxGuests));
    if (population.maxGuests > kGuestWarnLimit) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.55f, 0.3f, 1.0f));
        ImGui::TextWrapped("Te estás pasando: con más de %u visitantes a la vez el juego puede ir a tirones en muchos "
                           "ordenadores. Recomendado: %u o menos.",
                           kGuestWarnLimit, kGuestWarnLimit);
        ImGui::PopStyleColor();
    }

    ImGui::SeparatorText("Precios");
    ImGui::SliderFloat("Entrada", &population.entryPrice, 0.0f, 80.0f, "%.0f $");
    ImGui::SliderFloat("Montañas rusas", &population.coasterPrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Toboganes", &population.slidePrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Atracciones planas", &population.flatRidePrice, 0.0f, 30.0f, "%.1f $");
    ImGui::SliderFloat("Comida", &population.foodPrice, 0.0f, 20.0f, "%.1f $");
    ImGui::SliderFloat("Bebida", &population.drinkPrice, 0.0f, 15.0f, "%.1f $");
    ImGui::SliderFloat("Aseos", &population.toiletPrice, 0.0f, 5.0f, "%.1f $");
    if (management.researchDone[management::IceCreamStand])
        ImGui::SliderFloat("Helados", &population.iceCreamPrice, 0.0f, 15.0f, "%.1f $");
    if (management.researchDone[management::SouvenirShop])
        ImGui::SliderFloat("Recuerdos", &population.souvenirPrice, 0.0f, 40.0f, "%.1f $");
}

void ParkTool::drawOpinionsTab() {
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    if (guestSystem.guestsInPark == 0) {
        ImGui::TextColored(grey, "Todavía no hay visitantes en el parque.");
        return;
    }
    ImGui::Text("Felicidad media: %.0f %%", double(guestSystem.averageHappiness));
}

void ParkTool::drawRidesTab() {
    if (guestSystem.destinations.empty()) {
        ImGui::TextDisabled("Todavía no hay atracciones ni tiendas");
        return;
    }
}

void ParkTool::drawSectorsTab() {
    highlightedSector.reset();
    const ImVec4 grey = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    ImGui::PushStyleColor(ImGuiCol_Text, grey);
    ImGui::TextWrapped("Un sector es una zona del parque. Sirve para ver por separado cómo va cada parte y para que "
                       "un limpiador trabaje solo ahí (se elige en la pestaña Personal).");
    ImGui::PopStyleColor();
    if (drawingSector) {
        ImGui::TextColored(ImVec4(0.95f, 0.9f, 0.4f, 1.0f), "Arrastra el ratón por el suelo de una esquina a la otra");
        if (ImGui::Button("Cancelar", ImVec2(-1.0f, 0.0f))) drawingSector = cornerASet = cornerBSet = false;
    } else if (ImGui::Button("Dibujar un sector nuevo", ImVec2(-1.0f, 0.0f))) {
        drawingSector = true;
        cornerASet = cornerBSet = false;
    }
    if (management.sectors.empty()) {
        ImGui::TextColored(grey, "Todavía no hay sectores.");
        return;
    }
    for (size_t i = 0; i < management.sectors.size(); ++i) {
        management::Sector& sector = management.sectors[i];
        ImGui::Separator();
        ImGui::PushID(int(i));
        ImGui::TextUnformatted(sector.name.c_str());
        ImGui::SameLine();
        const bool remove = ImGui::SmallButton("Quitar");
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) highlightedSector = uint32_t(i);
        ImGui::TextColored(grey, "%.0f x %.0f m", double(sector.maxX - sector.minX), double(sector.maxZ - sector.minZ));
        ImGui::PopID();
        if (remove) {
            managementSystem.removeSector(uint32_t(i));
            --i;
        }
    }
}

void ParkTool::drawStaffTab() {
    const char* tips[2] = {"Barre la basura y vacía papeleras. Sueldo: %.0f $/min",
                           "Repara averías y revisa atracciones. Sueldo: %.0f $/min"};
    const float prices[2] = {100.0f, 150.0f};
    const float wages[2] = {8.0f, 12.0f};
    for (uint8_t kind = 0; kind < 2; ++kind) {
        const std::string label = std::string("Contratar ") + std::string(management::staffKindName(kind)) + " (" +
                                  std::to_string(int(prices[kind])) + " $)";
        if (ImGui::Button(label.c_str(), ImVec2(-1.0f, 0.0f)) &&
            managementSystem.hireStaff(management::StaffKind(kind)) == -1)
            ImGui::OpenPopup("sin caminos");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip(tips[kind], double(wages[kind]));
    }
    if (ImGui::BeginPopup("sin caminos")) {
        ImGui::TextUnformatted("Construye caminos primero: el personal se mueve por ellos.");
        ImGui::EndPopup();
    }
    for (size_t i = 0; i < management.staff.size(); ++i) {
        const management::StaffMember& member = management.staff[i];
        if (!member.alive) continue;
        ImGui::PushID(int(i));
        ImGui::Text("%s #%u", std::string(management::staffKindName(member.kind)).c_str(), unsigned(i + 1));
        ImGui::SameLine();
        if (ImGui::SmallButton("Despedir")) managementSystem.fireStaff(uint32_t(i));
        ImGui::PopID();
    }
}

void ParkTool::drawResearchTab() {
    ImGui::TextUnformatted("Presupuesto ($ por minuto):");
}

void ParkTool::drawGuestTab() {
    const auto& guests = population.guests;
    if (selectedGuest < 0 || size_t(selectedGuest) >= guests.size() || !guests[size_t(selectedGuest)].alive) {
        selectedGuest = -1;
        ImGui::TextDisabled("Haz clic sobre un visitante para ver cómo está");
        return;
    }
    const guests::Guest& g = guests[size_t(selectedGuest)];
    ImGui::Text("Visitante #%u  -  %s", unsigned(selectedGuest), std::string(guests::guestStateName(g.state)).c_str());
    ImGui::Text("Dinero: %.0f $  |  Felicidad: %.0f %%", double(g.money), double(g.happiness));
}

} // namespace zlvr::game

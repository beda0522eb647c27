/*
 * Draws the ImGui settings panels for one selected ride. These cover guest and gate status,
 * turning, colours, supports, cars and trains, the queue maze, and the running panel for flat
 * rides. Each control reads the current Coaster record and, when the user picks a value, gives
 * editCoaster a small lambda that writes the value into the record and returns true.
 * drawFlatRidePanel ends by calling drawColorsAndDelete, which calls drawQueueSection, so flat and
 * tracked rides share the looks, queue, move and delete controls. Queue settings are edited on a
 * local copy and written back as one whole struct.
 */
#include "game/CoasterTool.h"

// [SECTION] Visitors, position, looks and trains
// [SECTION] Queue maze
// [SECTION] Flat rides

#include "buildings/PlacedObjectStore.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/TextureToolkit.h"
#include "game/CoasterToolLook.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace zlvr::game {

using coasters::Coaster;

namespace {

// Green marks a connected gate, amber a gate that has no path yet.
const ImVec4 kGreen(0.45f, 0.95f, 0.5f, 1.0f);
const ImVec4 kAmber(1.0f, 0.7f, 0.35f, 1.0f);
// Text colour for the warning shown when the queue capacity counts as long.
const ImVec4 kLongQueueColour(1.0f, 0.75f, 0.35f, 1.0f);


// Wrapped text in the given colour. The push and pop are paired so the colour does not leak into
// later widgets.
void wrappedColoured(const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Wrapped text greyed out by a disabled block, used for hints and notes rather than for controls.
void disabledWrapped(const char* text) {
    ImGui::BeginDisabled();
    ImGui::TextWrapped("%s", text);
    ImGui::EndDisabled();
}

} // namespace

// [SECTION] Visitors, position, looks and trains

void CoasterTool::drawColorRow(const char* label, uint64_t ride, uint8_t Coaster::*field, uint8_t value) {
    // Draws one row of swatches, one per palette entry, and writes the chosen index through the
    // member pointer. This lets the same code edit mainColor, supportColor or carColor. The stored
    // value is a palette index, not a colour.
    ImGui::TextUnformatted(label);
    for (uint8_t i = 0; i < buildings::colourPalette.size(); ++i) {
        // The palette holds linear colours, so each button shows its colour converted to sRGB.
        const glm::vec3 c = render::linearToSrgb(buildings::colourPalette[i]);
        ImGui::SameLine();
        // Scoping the IDs by the row label and then by the index keeps the identical "##c" buttons
        // apart. Two rows drawn with the same label in one window would clash.
        ImGui::PushID(label);
        ImGui::PushID(i);
        const bool clicked = ImGui::ColorButton("##c", ImVec4(c.r, c.g, c.b, 1.0f), ImGuiColorEditFlags_NoTooltip,
                                                ImVec2(18.0f, 18.0f));
        ImGui::PopID();
        ImGui::PopID();
        // Clicking the swatch that is already chosen makes no edit.
        if (clicked && value != i)
            editCoaster(ride, "Color", [field, i](Coaster& rec) {
                rec.*field = i;
                return true;
            });
    }
}

void CoasterTool::drawColorsAndDelete(uint64_t ride, const Coaster& record) {
    const bool flat = record.kind == coasters::FlatRide;
    const bool boats = record.kind == coasters::BoatRiver;
    // May be null. The closed flag below then reads false and the train limit falls back to one.
    const coasters::CoasterRuntime* runtime = rides->runtime(ride);

    // The whole visitor block is skipped when no access-status callback is set. The guest-count
    // line has its own optional callback.
    if (rideAccessStatus) {
        const auto [entrance, exit] = rideAccessStatus(ride);
        ImGui::SeparatorText("Visitantes");
        if (rideGuestCounts) {
            const auto [onBoard, queuing] = rideGuestCounts(ride);
            ImGui::Text("A bordo: %zu personas  |  En cola: %zu", size_t(onBoard), size_t(queuing));
        }
        if (entrance)
            wrappedColoured(kGreen, "Entrada (arco verde): conectada. La cola va por ese camino.");
        else
            wrappedColoured(kAmber, "Entrada sin camino: lleva un camino hasta el arco VERDE. Mientras tanto se usa el "
                                    "camino más cercano.");
        if (exit)
            wrappedColoured(kGreen, "Salida (arco naranja): conectada.");
        else
            disabledWrapped("Salida sin camino: lleva un camino hasta el arco NARANJA (si no, salen por la entrada).");
    }

    if (!flat) {
        ImGui::SeparatorText("Posición");
        struct Turn {
            const char* label;
            float quarters;
        };
        // quarters counts quarter turns and is scaled by π/2 below, so 1 gives 90° and 1/6 gives
        // 15°. Positive values are the left turns.
        const Turn turns[4] = {{"Girar 90° izq.", 1.0f},
                               {"Girar 90° der.", -1.0f},
                               {"Girar 15° izq.", 1.0f / 6.0f},
                               {"Girar 15° der.", -1.0f / 6.0f}};
        for (int k = 0; k < 4; ++k) {
            // The buttons go in pairs, left then right, on one line. The even one takes half the
            // width.
            if (k % 2 == 1) ImGui::SameLine();
            if (ImGui::Button(turns[k].label, ImVec2(k % 2 == 0 ? halfWidth() : fullWidth(), 0.0f)))
                turnRide(ride, turns[k].quarters * kPi / 2.0f);
        }
    }

    ImGui::SeparatorText("Aspecto");
    if (flat) {
        // Pirate ships label their main colour as the hull and get no third row. flatType 0 and 1
        // each get their own car label, and every other type gets the cups label.
        const uint8_t type = record.flatType;
        // Labels are padded with spaces to the same length as the other rows' labels.
        drawColorRow(type == uint8_t(coasters::FlatRideType::PirateShip) ? "Casco     " : "Principal ", ride,
                     &Coaster::mainColor, record.mainColor);
        drawColorRow("Estructura", ride, &Coaster::supportColor, record.supportColor);
        if (type != uint8_t(coasters::FlatRideType::PirateShip))
            drawColorRow(type == 0 ? "Caballos  " : type == 1 ? "Cabinas   " : "Tazas     ", ride, &Coaster::carColor,
                         record.carColor);
    } else {
        drawColorRow(boats ? "Canal   " : "Vía     ", ride, &Coaster::mainColor, record.mainColor);
        drawColorRow("Soportes", ride, &Coaster::supportColor, record.supportColor);
        const char* styles[2] = {"Redondas", "Cuadradas"};
        // A stored style above 1 shows as the second option. An edit happens only when the choice
        // differs from the stored byte.
        int style = std::min<int>(record.supportStyle, 1);
        if (ImGui::Combo("Columnas", &style, styles, 2) && style != record.supportStyle)
            editCoaster(ride, "Columnas", [style](Coaster& rec) {
                rec.supportStyle = uint8_t(style);
                return true;
            });
        drawColorRow(boats ? "Barcas  " : "Vagones ", ride, &Coaster::carColor, record.carColor);
        int cars = record.carsPerTrain;
        // Boats allow 1 to 6 cars, trains 1 to 10. Nothing is written unless the value changed.
        if (ImGui::SliderInt(boats ? "Barcas" : "Vagones por tren", &cars, 1, boats ? 6 : 10, "%d") &&
            cars != record.carsPerTrain)
            editCoaster(ride, "Vagones", [cars](Coaster& rec) {
                rec.carsPerTrain = uint8_t(cars);
                return true;
            });

        const bool closed = runtime && runtime->path.closed;
        // M is the most trains the current path can hold, given its length, whether it is closed,
        // the cars per train and the car spacing. Without a runtime it is 1.
        const uint32_t M = runtime ? maxTrainsFor(closed, runtime->path.length(), record.carsPerTrain,
                                                   runtime->physics.carSpacing)
                                   : 1;
        // The shown value is capped at M, so a stored count of 5 on a path that fits 3 shows as 3.
        int trains = int(std::min<uint32_t>(M, record.trainCount));
        ImGui::BeginDisabled(M < 2);
        const bool changed =
            ImGui::SliderInt(boats ? "Grupos de barcas" : "Trenes", &trains, 1, int(std::max<uint32_t>(M, 2)), "%d");
        ImGui::EndDisabled();
        if (M >= 2 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("Salen repartidos en el tiempo (con 2, uno a mitad de vuelta del otro).\nEl que llega "
                              "espera antes de la estación hasta que salga el otro.");
        if (changed) {
            // The value is clamped again to [1, M] before it is stored, so a drag never stores
            // more trains than M.
            const uint8_t value = uint8_t(std::clamp<int>(trains, 1, int(M)));
            editCoaster(ride, "Trenes", [value](Coaster& rec) {
                rec.trainCount = value;
                return true;
            });
        }
        // When M is below 2, a hint explains why: a closed circuit is too short, and an open one
        // must be closed first.
        if (M < 2)
            disabledWrapped(closed ? "(el circuito es corto para más de un tren)"
                                   : "(cierra el circuito para poner más trenes)");
    }

    drawQueueSection(ride, record);

    const bool movingThis = moving && movingRide == ride;
    // While this ride is being moved, the button only shows the hint, and clicking it again does
    // not restart the move.
    if (ImGui::Button(movingThis ? "Haz clic donde la quieras (R gira)..." : "Mover la atracción (M)") && !movingThis)
        startMove(ride);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Lleva la atracción entera (con toda su vía y su cola) a otro sitio.");
    ImGui::SameLine();
    if (ImGui::Button(flat ? "Borrar atracción" : "Borrar montaña rusa")) deleteRide(ride);
}

// [SECTION] Queue maze

void CoasterTool::drawQueueSection(uint64_t ride, const Coaster& record) {
    ImGui::SeparatorText("Cola");
    // Q is a copy. Every control below edits it and sets changed, and one editCoaster at the end
    // writes the whole struct back.
    coasters::QueueSettings Q = record.queue;
    bool changed = false;
    bool maze = Q.mazeEnabled != 0;
    if (ImGui::Checkbox("Zona de cola (laberinto con vallas)", &maze)) {
        Q.mazeEnabled = maze ? 1 : 0;
        changed = true;
    }
    const coasters::CoasterRuntime* runtime = rides->runtime(ride);
    if (maze) {
        // A drag commits once, on release: every frame of it would otherwise
        // be a step holding a copy of every ride.
        int capacity = pendingQueueCapacity ? *pendingQueueCapacity : Q.capacity;
        if (ImGui::SliderInt("Aforo de la cola", &capacity, 10, 200, "%d personas"))
            pendingQueueCapacity = uint8_t(std::clamp(capacity, 10, 200));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("El laberinto se genera solo, lo más cuadrado posible, para que quepa esta gente.");
        // On release the pending value goes into Q and is cleared, so a whole drag makes a single
        // edit.
        if (ImGui::IsItemDeactivated() && pendingQueueCapacity) {
            Q.capacity = *pendingQueueCapacity;
            pendingQueueCapacity.reset();
            changed = true;
        }
        // Uses the shown value, so the warning follows the slider during a drag.
        if (queueIsLong(uint32_t(capacity))) {
            ImGui::PushStyleColor(ImGuiCol_Text, kLongQueueColour);
            ImGui::TextWrapped("Cola muy larga: la gente se cansa antes de llegar y cuesta más rendimiento. Como "
                               "mucho %zu.",
                               size_t(200));
            ImGui::PopStyleColor();
        }
        const char* fences[3] = {"Vallas metálicas", "Vallas de madera", "Postes con cordón"};
        // A stored style above 2 shows as the last style. The same kind of clamp caps the cabins
        // at 4 below.
        int fence = std::min<int>(Q.fenceStyle, 2);
        if (ImGui::Combo("Estilo", &fence, fences, 3)) {
            Q.fenceStyle = uint8_t(fence);
            changed = true;
        }
        bool awning = Q.awning != 0;
        if (ImGui::Checkbox("Toldo sobre el laberinto", &awning)) {
            Q.awning = awning ? 1 : 0;
            changed = true;
        }
        int cabins = std::min<int>(Q.waitingCabins, 4);
        if (ImGui::SliderInt("Cabinas de espera", &cabins, 0, 4, "%d")) {
            Q.waitingCabins = uint8_t(cabins);
            changed = true;
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Cabinas junto a la puerta donde esperan los que van a subir enseguida.");

        const bool placingThis = placingQueue && queueRide == ride;
        if (ImGui::Button(placingThis ? "Haz clic donde lo quieras (R gira)..." : "Colocar el laberinto") &&
            !placingThis) {
            queueRide = ride;
            placingQueue = true;
            // Placement starts from the queue settings as edited this frame. It also clears track
            // and flat placement, so only one placing mode is active at a time.
            queueDraft = Q;
            queuePreviewValid = false;
            placingTrack = placingFlat = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Girar")) {
            const coasters::RideGates gates = rides->rideGates(ride);
            // Turning an automatic placement first converts it to a custom one. The maze centre is
            // the average of the first four outline points. Its offset from the entrance gate is
            // stored on axes set by the flattened entrance direction d: customZ along d, and
            // customX along (-d.z, d.x). For example, with d facing +Z and the centre 3 m toward
            // +X, customX is -3 and customZ is 0.
            if (!Q.customPlacement && runtime && runtime->queue && gates.valid &&
                runtime->queue->outline.size() >= 4) {
                glm::vec3 centre(0.0f);
                for (size_t k = 0; k < 4; ++k) centre += runtime->queue->outline[k];
                centre *= 0.25f;
                glm::vec3 d(gates.entranceDir.x, 0.0f, gates.entranceDir.z);
                if (glm::length(d) > 1e-6f) d = glm::normalize(d);
                const glm::vec3 delta = centre - gates.entrance;
                Q.customPlacement = 1;
                Q.customX = -d.z * delta.x + d.x * delta.z;
                Q.customZ = d.x * delta.x + d.z * delta.z;
                // The starting turn is 2 when the rows go left and 0 otherwise. The increment
                // below then adds one quarter turn, wrapping from 3 to 0.
                Q.quarterTurns = Q.side < 0 ? 2 : 0;
            }
            Q.quarterTurns = uint8_t((Q.quarterTurns + 1) % 4);
            changed = true;
        }
        // A custom placement offers a button to return to the automatic one beside the gate. The
        // side choice applies only to the automatic placement.
        if (Q.customPlacement) {
            if (ImGui::Button("Junto a la puerta")) {
                Q.customPlacement = 0;
                changed = true;
            }
        } else {
            const char* sides[2] = {"la izquierda", "la derecha"};
            int side = Q.side < 0 ? 0 : 1;
            if (ImGui::Combo("Filas hacia", &side, sides, 2)) {
                // Combo index 0 stores side -1 (left), and index 1 stores +1.
                Q.side = side == 0 ? -1 : 1;
                changed = true;
            }
        }
        if (runtime && runtime->queue) {
            const coasters::QueueLayout& L = *runtime->queue;
            const uint32_t rows = uint32_t(std::max(L.rows, 0));
            // 1.3 m is taken off the row span for the shown row length, never going below zero, so
            // a 9.3 m span shows as 8 m.
            const float rowLength = std::max(L.rowSpan - 1.3f, 0.0f);
            ImGui::Text("Laberinto de %u filas de %.0f m: caben %zu personas", rows, rowLength, size_t(L.totalCapacity));
            // stageRows lists the open rows for each stage. The current stage is clamped to the
            // last entry, and with no stages every row counts as open.
            const uint32_t open =
                L.stageRows.empty()
                    ? rows
                    : uint32_t(std::max(L.stageRows[std::min<size_t>(runtime->openQueueStage, L.stageRows.size() - 1)], 0));
            ImGui::BeginDisabled();
            ImGui::Text("Abiertas ahora: %u de %u filas (se abren y cierran solas según la gente)", open, rows);
            ImGui::TextWrapped("Une un camino al arco verde de la entrada de la cola.");
            ImGui::EndDisabled();
        }
    }
    // One edit per frame, however many controls changed.
    if (changed)
        editCoaster(ride, "Cola", [Q](Coaster& rec) {
            rec.queue = Q;
            return true;
        });
}

// [SECTION] Flat rides

void CoasterTool::drawFlatRidePanel(uint64_t ride, const Coaster& record, const coasters::CoasterRuntime& runtime) {
    const coasters::FlatRideInfo& I = coasters::flatRideInfo(record.flatType);
    const coasters::FlatRideState& S = runtime.flat;

    ImGui::SeparatorText("Probar");
    // Toggles running through the ride system. The label follows the runtime's state.
    if (ImGui::Button(runtime.running ? "Detener" : "Poner en marcha", ImVec2(halfWidth(), 0.0f)))
        rides->setRunning(ride, !runtime.running);
    ImGui::SameLine();
    // Riding along happens only when a rideAlong callback is set.
    if (ImGui::Button("Montarse (POV)", ImVec2(fullWidth(), 0.0f)) && rideAlong) rideAlong(ride);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Subirse en primera persona (también: ratón encima de la atracción + F)");

    ImGui::SeparatorText("Funcionamiento");
    if (runtime.running) {
        // While running, S.running tells the ride phase apart from boarding. Both show the seconds
        // left in the current phase.
        if (S.running)
            ImGui::Text("En marcha: termina en %.0f s", S.phaseRemaining());
        else
            ImGui::Text("Subiendo pasajeros: empieza en %.0f s", S.phaseRemaining());
    } else {
        ImGui::BeginDisabled();
        ImGui::TextUnformatted("Parada");
        ImGui::EndDisabled();
    }
    // The bar stays empty while the ride is stopped.
    ImGui::ProgressBar(runtime.running ? S.phaseProgress() : 0.0f, ImVec2(fullWidth(), 0.0f), "");
    ImGui::Text("Viajes completados: %d", int(S.cycles));
    ImGui::Text("Emoción %.1f  |  Intensidad %.1f  |  Mareo %.1f", I.excitement, I.intensity, I.nausea);
    ImGui::Text("%u pasajeros por viaje  |  Viaje de %.0f s", I.riders, I.rideSeconds);
    const std::string description(I.description);
    disabledWrapped(description.c_str());

    if (ImGui::Button("Girar 15° izq.", ImVec2(halfWidth(), 0.0f))) turnRide(ride, 15.0f * kDegree);
    ImGui::SameLine();
    if (ImGui::Button("Girar 15° der.", ImVec2(fullWidth(), 0.0f))) turnRide(ride, -15.0f * kDegree);

    // The last status message stays visible for 6 seconds after statusTime.
    if (!statusText.empty() && ImGui::GetTime() - statusTime < 6.0)
        wrappedColoured(statusWarning ? kWarning : kInfo, statusText.c_str());

    // The shared looks, queue, move and delete controls follow. Their turn buttons are skipped for
    // flat rides, which use the 15° pair above.
    drawColorsAndDelete(ride, record);
}

} // namespace zlvr::game

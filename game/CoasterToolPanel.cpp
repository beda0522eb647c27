/*
 * Draws the coaster tool's ImGui panel once per frame. drawUi clears the hover flags, draws the
 * new-ride menu and a ride picker, then sends the selected ride either to the flat-ride panel or
 * to drawTrackSections followed by drawColorsAndDelete. drawTrackSections covers testing, editing
 * a selected piece, live train and lap figures, and the piece palette. Every palette button goes
 * through drawPieceButton, which decides whether the piece fits, applies the replace, insert or
 * append, and sets hoveredPiece, pieceHovered and hoveredChain. Actions report through setStatus,
 * and drawStatusLine shows that message for six seconds.
 */
#include "game/CoasterTool.h"

// [SECTION] Panel
// [SECTION] Track sections: testing, the selected piece, running figures, pieces
// [SECTION] New rides
// [SECTION] Piece palette

#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "game/CoasterToolLook.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

namespace zlvr::game {

using coasters::Coaster;
using coasters::PieceType;

namespace {

// Panel-only colours: kAlarm for hazards, kYellow for hints about the yellow joining section and
// placement, kOrange for closure advice.
const ImVec4 kAlarm(1.0f, 0.5f, 0.3f, 1.0f);
const ImVec4 kYellow(1.0f, 0.85f, 0.3f, 1.0f);
const ImVec4 kOrange(1.0f, 0.6f, 0.4f, 1.0f);

float spacing() { return ImGui::GetStyle().ItemSpacing.x; }
// Three buttons on one row share the width left after two item gaps; with 300 px available and 8
// px spacing each gets (300 - 16) / 3 ≈ 94.7 px.
float thirdWidth() { return (ImGui::GetContentRegionAvail().x - 2.0f * spacing()) / 3.0f; }
// Four buttons leave three gaps; with 300 px and 8 px spacing each gets (300 - 24) / 4 = 69 px.
float quarterWidth() { return (ImGui::GetContentRegionAvail().x - 3.0f * spacing()) * 0.25f; }

// The text colour is pushed and popped around a single wrapped line, so it does not carry over to
// the widgets that follow.
void wrappedColoured(const ImVec4& colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// ImGui's plain IsItemHovered reports false over disabled items, so this flag is needed for
// tooltips and hint flags on greyed-out buttons.
bool hoveredEvenDisabled() { return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled); }

} // namespace

// [SECTION] Panel

void CoasterTool::drawStatusLine() {
    // Status messages expire by time alone: one set at GetTime() = 10.0 shows until 16.0 and is
    // then skipped, with no need to clear statusText.
    if (statusText.empty() || ImGui::GetTime() - statusTime >= 6.0) return;
    wrappedColoured(statusWarning ? kWarning : kInfo, statusText);
}

// Does nothing if closeCircuit fails; otherwise starts the ride and reports whether the closing
// section came out smooth.
void CoasterTool::closeAndStart(uint64_t ride) {
    if (!closeCircuit(ride)) return;
    rides->setRunning(ride, true);
    // The closure plan is read from the stored record after closing, not from any copy, so it
    // reflects the circuit closeCircuit just made.
    if (coasters::planClosure(store->coasters[ride]).smooth)
        setStatus("¡Circuito cerrado! El tren ya funciona.", 0);
    else
        setStatus("Circuito cerrado, pero el tramo de unión es muy brusco", 1);
}

void CoasterTool::drawUi() {
    // Hover state is rebuilt each frame by the widgets drawn below, so it must be cleared first or
    // a piece hovered last frame would stay marked.
    pieceHovered = false;
    hoveredChain.reset();
    closeHintHovered = false;

    drawNewRideMenu();

    // The picker appears only while at least one ride exists.
    if (liveRideCount() > 0) {
        const Coaster* selected = selectedRide ? store->find(*selectedRide) : nullptr;
        if (ImGui::BeginCombo("Seleccionada", selected ? selected->name.c_str() : "(ninguna)")) {
            // A ride's id is its index in store->coasters, and removed rides stay as slots with
            // exists false, so the loop skips them instead of compacting.
            for (uint64_t i = 0; i < store->coasters.size(); ++i) {
                const Coaster& c = store->coasters[i];
                if (!c.exists) continue;
                // IDs come from the index, so two rides with the same name still get separate
                // selectables.
                ImGui::PushID(int(i));
                if (ImGui::Selectable(c.name.c_str(), selectedRide && *selectedRide == i)) {
                    selectedRide = i;
                    // A piece index only has meaning for the ride it came from, so switching rides
                    // drops the piece selection.
                    selectedPiece.reset();
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }

    const Coaster* record = selectedRide ? store->find(*selectedRide) : nullptr;
    const coasters::CoasterRuntime* runtime = selectedRide ? rides->runtime(*selectedRide) : nullptr;
    // Both the stored record and its runtime are needed; if either is missing the panel shows only
    // a hint.
    if (!record || !runtime) {
        ImGui::BeginDisabled();
        ImGui::TextWrapped("Crea una montaña rusa o haz clic sobre una vía.");
        ImGui::EndDisabled();
        return;
    }
    const uint64_t ride = *selectedRide;
    // Remembered for drawPiecePalette, which shows the extra inversion pieces only for roller
    // coasters.
    panelKind = record->kind;
    // Widgets below may change the record; work on a copy of this frame's.
    const Coaster copy = *record;
    // Flat rides get their own panel, with no track sections and no colour or delete controls from
    // here.
    if (copy.kind == coasters::FlatRide) {
        drawFlatRidePanel(ride, copy, *runtime);
        return;
    }
    drawTrackSections(ride, copy, *runtime);
    drawColorsAndDelete(ride, copy);
}

// [SECTION] Track sections: testing, the selected piece, running figures, pieces

void CoasterTool::drawTrackSections(uint64_t ride, const Coaster& R, const coasters::CoasterRuntime& runtime) {
    // Fewer than three pieces disables both test buttons below.
    const bool slide = R.kind == coasters::WaterSlide;
    const bool tooShort = R.pieces.size() < 3;

    ImGui::SeparatorText("Probar");
    ImGui::BeginDisabled(tooShort);
    // Slides and closed circuits toggle running directly; an open coaster instead offers a button
    // that closes the circuit and then starts it.
    if (slide || R.closed) {
        const char* label = slide ? (runtime.running ? "Detener bañistas" : "Probar (bañistas)")
                                  : (runtime.running ? "Detener" : "Probar");
        if (ImGui::Button(label, ImVec2(halfWidth(), 0.0f))) rides->setRunning(ride, !runtime.running);
    } else {
        if (ImGui::Button("Cerrar y probar", ImVec2(halfWidth(), 0.0f))) closeAndStart(ride);
        // The hint flag is set even while the button is disabled, so hovering it still marks the
        // closing hint.
        if (hoveredEvenDisabled()) {
            closeHintHovered = true;
            ImGui::SetTooltip("Une el final con la estación (tramo amarillo) y pone el tren en marcha");
        }
    }
    ImGui::SameLine();
    // The ride-along action needs the rideAlong callback. On an open coaster it tries to close and
    // start first, and rideAlong is called even if closing fails.
    if (ImGui::Button("Montarse (POV)", ImVec2(fullWidth(), 0.0f)) && rideAlong) {
        if (!slide && !R.closed && closeCircuit(ride)) rides->setRunning(ride, true);
        rideAlong(ride);
    }
    // Without AllowWhenDisabled, this tooltip does not appear while the short-track rule disables
    // the button.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Subirse en primera persona (también: ratón encima de la atracción + F)");
    ImGui::EndDisabled();
    if (tooShort) {
        ImGui::BeginDisabled();
        ImGui::TextWrapped("Añade al menos 3 piezas para poder probarla.");
        ImGui::EndDisabled();
    }

    if (hasSelectedPiece()) {
        const uint64_t c = *selectedPiece;
        const coasters::TrackPiece& piece = R.pieces[c];
        ImGui::SeparatorText("Trozo seleccionado");
        const std::string pieceName(coasters::pieceInfo(piece.type).name);
        // The count shown is size() - 1, so for 10 pieces the third index reads "Pieza 3 de 9".
        ImGui::Text("Pieza %zu de %zu: %s%s", size_t(c), R.pieces.size() - 1, pieceName.c_str(),
                    piece.chainLift ? " (con cadena)" : "");
        // Height is the offset's y; side distance is the length of its x,z part, so offset (3, 1,
        // 4) reads "+1.0 m" and "5.0 m".
        ImGui::Text("Ajuste: altura %+.1f m, de lado %.1f m", piece.offset.y,
                    glm::length(glm::vec2(piece.offset.x, piece.offset.z)));
        // The last of the four buttons takes whatever width remains, which absorbs rounding at the
        // row's end.
        const float q = quarterWidth();
        // The first argument is +1 or -1 for up and down and the second for sideways moves;
        // sideways follows viewRight, and each call passes 0.5.
        if (ImGui::Button("Subir", ImVec2(q, 0.0f))) nudgeSelectedPiece(1, 0, viewRight, 0.5f);
        ImGui::SameLine();
        if (ImGui::Button("Bajar", ImVec2(q, 0.0f))) nudgeSelectedPiece(-1, 0, viewRight, 0.5f);
        ImGui::SameLine();
        if (ImGui::Button("< Lado", ImVec2(q, 0.0f))) nudgeSelectedPiece(0, -1, viewRight, 0.5f);
        ImGui::SameLine();
        if (ImGui::Button("Lado >", ImVec2(fullWidth(), 0.0f))) nudgeSelectedPiece(0, 1, viewRight, 0.5f);
        // Clearing the adjustment is pointless when the offset is already zero, so the button is
        // disabled then.
        ImGui::BeginDisabled(piece.offset == glm::vec3(0.0f));
        if (ImGui::Button("Quitar el ajuste de este trozo", ImVec2(fullWidth(), 0.0f)))
            editCoaster(ride, "Quitar ajuste", [c](Coaster& rec) {
                rec.pieces[c].offset = glm::vec3(0.0f);
                return true;
            });
        ImGui::EndDisabled();
        // While dragging, the slider shows pendingBlendDistance instead of the record, and no edit
        // is made until the drag ends. Editing every frame would call editCoaster once per frame
        // of the drag.
        float blend = pendingBlendDistance ? *pendingBlendDistance : R.blendDistance;
        if (ImGui::SliderFloat("Vía que se adapta", &blend, 6.0f, 40.0f, "%.0f m a cada lado"))
            pendingBlendDistance = blend;
        if (ImGui::IsItemDeactivatedAfterEdit() && pendingBlendDistance) {
            const float value = *pendingBlendDistance;
            // The pending value is dropped before the edit, so the next frame reads the committed
            // value from the record.
            pendingBlendDistance.reset();
            editCoaster(ride, "Vía que se adapta", [value](Coaster& rec) {
                rec.blendDistance = value;
                return true;
            });
        }
        ImGui::BeginDisabled();
        ImGui::TextWrapped("Flechas arriba/abajo: subir o bajar el trozo. Izquierda/derecha: moverlo de lado. Con "
                           "Mayúsculas, pasos más grandes. La estación no se mueve.");
        ImGui::EndDisabled();
        if (ImGui::RadioButton("Sustituir", !insertAfter)) insertAfter = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("Insertar detrás", insertAfter)) insertAfter = true;
        // deletePiece and "Quitar selección" can clear the selection this frame, which is why it
        // is checked again before the palette is drawn.
        if (ImGui::Button("Borrar este trozo", ImVec2(halfWidth(), 0.0f))) deletePiece(ride, c);
        ImGui::SameLine();
        if (ImGui::Button("Quitar selección", ImVec2(fullWidth(), 0.0f))) selectedPiece.reset();
        if (hasSelectedPiece()) {
            ImGui::BeginDisabled();
            ImGui::TextWrapped("%s", insertAfter
                                         ? "Elige la pieza que irá detrás del trozo amarillo. El resto se recoloca solo."
                                         : "Elige la pieza que sustituye al trozo amarillo. El resto se recoloca solo.");
            ImGui::EndDisabled();
            // Here the palette edits the selected piece instead of appending.
            drawPiecePalette(slide);
        }
    }

    // A closed circuit is reopened by removing its last piece.
    if (R.closed) {
        ImGui::SeparatorText("Funcionamiento");
        if (ImGui::Button("Abrir circuito (para seguir construyendo)", ImVec2(fullWidth(), 0.0f)))
            removeLastPiece(ride);
        if (!runtime.trains.empty()) {
            // The status and live figures come from the first train only.
            const coasters::Train& T = runtime.trains.front();
            ImGui::TextUnformatted(T.state == coasters::Loading   ? "Cargando pasajeros"
                                   : T.state == coasters::Stalled ? "¡ATASCADO! (añade cadena o propulsor)"
                                                                  : "En marcha");
            if (runtime.trains.size() > 1) {
                // Loading is checked first, then gapHeld, then Running. A train in any other state
                // that is not held, such as Stalled, is counted in none of the three.
                int moving = 0, loading = 0, held = 0;
                for (const coasters::Train& t : runtime.trains) {
                    if (t.state == coasters::Loading) ++loading;
                    else if (t.gapHeld) ++held;
                    else if (t.state == coasters::Running) ++moving;
                }
                ImGui::Text("%zu trenes: %d en marcha, %d en la estación, %d esperando turno", runtime.trains.size(),
                            moving, loading, held);
            }
            // Speed is in m/s and may be negative, so its magnitude times 3.6 gives km/h: 25 m/s
            // shows 90 km/h.
            ImGui::Text("Velocidad: %.0f km/h", std::fabs(T.speed) * 3.6f);
            ImGui::Text("G: vertical %.2f  lateral %.2f  long. %.2f", T.verticalG, T.lateralG, T.longitudinalG);
            // Lap figures appear only after at least one full lap.
            if (T.lastLap.laps >= 1) {
                const coasters::LapStats& L = T.lastLap;
                ImGui::SeparatorText("Última vuelta");
                ImGui::Text("Emoción %.1f  |  Intensidad %.1f  |  Mareo %.1f", L.excitement, L.intensity, L.nausea);
                ImGui::Text("Vel. máx. %.0f km/h  |  Caída %.0f m  |  Duración %.0f s", L.maxSpeed * 3.6f,
                            L.heightRange, L.lapSeconds);
                ImGui::Text("G máx. %.1f / mín. %.1f  |  lateral %.1f", L.maxVerticalG, L.minVerticalG, L.maxLateralG);
                ImGui::Text("Inversiones %d  |  Tiempo en el aire %.1f s  |  Vueltas %d", int(L.inversions),
                            L.airtimeSeconds, int(L.laps));
                // The warning appears above 5 G vertical or 1.8 G lateral, whichever is reached
                // first.
                if (L.maxVerticalG > 5.0f || L.maxLateralG > 1.8f)
                    ImGui::TextColored(kAlarm, "¡Fuerzas G peligrosas!");
            }
        }
    } else {
        ImGui::SeparatorText("Piezas");
        ImGui::BeginDisabled();
        ImGui::TextWrapped("Consejo: clic sobre la vía para cambiar un trozo");
        ImGui::EndDisabled();
        // With a piece selected the palette is already drawn in the section above, so it is not
        // drawn a second time here.
        if (hasSelectedPiece()) {
            ImGui::BeginDisabled();
            ImGui::TextWrapped("Hay un trozo seleccionado: las piezas de arriba lo cambian.");
            ImGui::EndDisabled();
        } else {
            drawPiecePalette(slide);
        }
        // On a slide no "Cerrar circuito" button shares the row, so this button takes the full
        // width.
        if (ImGui::Button("Quitar última pieza", ImVec2(slide ? fullWidth() : halfWidth(), 0.0f))) removeLastPiece(ride);
        if (slide) {
            const coasters::SlideState& S = runtime.slide;
            ImGui::Text("Bañistas: %zu en el tobogán  |  %u han llegado", S.sliders.size(), S.finishedCount);
            ImGui::Text("Vel. máx. %.0f km/h  |  Duración %.0f s  |  G lat. %.1f", S.maxSpeed * 3.6f,
                        S.lastRideSeconds, S.maxLateralG);
            float endHeight = 0.0f;
            if (!runtime.path.samples.empty()) {
                const glm::vec3 end = runtime.path.samples.back().position;
                // Inside the terrain grid the end height is measured above the ground; outside it
                // the raw y is shown.
                endHeight = terrain->contains(end.x, end.z) ? end.y - terrain->heightAt(end.x, end.z) : end.y;
            }
            ImGui::Text("Subida por la pared: %.0f°  |  Final a %.1f m del suelo", S.maxLeanDegrees, endHeight);
            if (S.riderStuck) wrappedColoured(kAlarm, "¡Un bañista se queda parado! Añade más pendiente.");
            // A lean above 75 degrees counts as riders being thrown off.
            if (S.maxLeanDegrees > 75.0f)
                wrappedColoured(kAlarm, "¡Curvas demasiado rápidas: los bañistas saldrían volando!");
        } else {
            ImGui::SameLine();
            ImGui::BeginDisabled(tooShort);
            if (ImGui::Button("Cerrar circuito", ImVec2(fullWidth(), 0.0f))) closeAndStart(ride);
            ImGui::EndDisabled();
            if (hoveredEvenDisabled()) closeHintHovered = true;
            // The end of the track comes from the cached end cursor, not from recomputing it each
            // frame.
            const glm::vec3 end = cachedEndCursor(R).position;
            ImGui::BeginDisabled();
            ImGui::Text("Distancia a la estación: %.0f m  |  %zu piezas", glm::distance(R.station, end), R.pieces.size());
            ImGui::EndDisabled();
            // Closure advice appears only from six pieces on.
            if (R.pieces.size() >= 6) {
                const coasters::ClosurePreview& C = cachedClosure(R);
                // The first matching case wins: smooth, then alignment below -0.3 (facing away),
                // then below 0.7 (not turned far enough), else aligned but too rough. For example,
                // alignment 0.5 gives the "Te falta girar" hint.
                if (C.smooth) {
                    wrappedColoured(kYellow, "En amarillo: así se unirá con la estación. Pulsa \"Cerrar circuito\".");
                } else if (C.alignment < -0.3f) {
                    wrappedColoured(kOrange, "El final va en sentido contrario a la estación: sigue girando hasta "
                                             "llegar por detrás de ella.");
                } else if (C.alignment < 0.7f) {
                    wrappedColoured(kOrange, "Te falta girar: el final debe apuntar en la misma dirección en la que "
                                             "sale el tren de la estación.");
                } else {
                    wrappedColoured(kOrange, "La unión (en rojo) sería muy brusca: acércate por detrás de la "
                                             "estación, apuntando hacia ella.");
                }
                // Shown only when the end is more than 4 m off the station's height; a positive
                // difference means the end is above it.
                if (std::fabs(C.heightDifference) > 4.0f)
                    wrappedColoured(kOrange, fmt::format("Estás {:.0f} m {} de la estación: usa Subir/Bajar y Nivelar.",
                                                         std::fabs(C.heightDifference),
                                                         C.heightDifference > 0.0f ? "por encima" : "por debajo"));
            }
        }
    }

    // The status line and the closure and terrain alarms appear for every track ride, open or
    // closed.
    drawStatusLine();
    if (runtime.path.closed && !runtime.path.smoothClosure)
        wrappedColoured(kAlarm, fmt::format("El tramo de cierre tiene curvas muy cerradas (radio {:.1f} m)",
                                            runtime.path.minClosingRadius));
    if (runtime.belowTerrain) wrappedColoured(kAlarm, "Parte de la vía queda bajo tierra");
}

// [SECTION] New rides

void CoasterTool::drawNewRideMenu() {
    ImGui::SeparatorText("Nueva atracción");
    struct TrackButton {
        const char* label;
        coasters::RideKind kind;
    };
    // Buttons 0 and 1 share a row at half and full width; button 2 sits alone.
    const TrackButton buttons[3] = {{"Montaña rusa", coasters::RollerCoaster},
                                    {"Tobogán acuático", coasters::WaterSlide},
                                    {"Río de barcas (con chapuzón)", coasters::BoatRiver}};
    for (int b = 0; b < 3; ++b) {
        const bool placingThis = placingTrack && placingKind == buttons[b].kind;
        // While placing, all three buttons would show the same text, so the "##" index keeps their
        // ImGui IDs apart.
        const std::string label = placingThis ? fmt::format("Clic en el terreno (R girar)##{}", b)
                                              : std::string(buttons[b].label);
        if (b == 1) ImGui::SameLine();
        if (ImGui::Button(label.c_str(), ImVec2(b == 0 ? halfWidth() : fullWidth(), 0.0f))) {
            // Clicking the active button cancels placement. Any other button starts placing its
            // kind and turns off flat, queue and move modes, so only one mode is active at a time.
            if (placingThis) {
                placingTrack = false;
            } else {
                placingTrack = true;
                placingKind = buttons[b].kind;
                placingFlat = false;
                placingQueue = false;
                moving = false;
            }
        }
        if (b == 2 && ImGui::IsItemHovered())
            ImGui::SetTooltip("Barcas-tronco por un canal de agua: sube con \"Subida con cadena\" (cinta),\nbaja con "
                              "\"Bajar fuerte\" y ¡chapuzón al caer al agua! Cierra el circuito como una montaña rusa.");
    }
    // The tower height applies only while placing a water slide.
    if (placingTrack && placingKind == coasters::WaterSlide)
        ImGui::SliderFloat("Altura de la torre", &towerHeight, 5.0f, 35.0f, "%.0f m");
    if (placingTrack || placingFlat) {
        const float w = thirdWidth();
        // Each click turns the placement by 15 degrees; kDegree converts degrees to the units of
        // placementYaw.
        if (ImGui::Button("< Girar", ImVec2(w, 0.0f))) placementYaw += 15.0f * kDegree;
        ImGui::SameLine();
        // fmod keeps the sign, so it is wrapped into 0 to 360: a yaw of -30 degrees shows as 330.
        float degrees = std::fmod(placementYaw / kDegree, 360.0f);
        if (degrees < 0.0f) degrees += 360.0f;
        ImGui::Text(" %.0f°", degrees);
        // Places the right button flush with the content region's right edge.
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - w);
        if (ImGui::Button("Girar >", ImVec2(w, 0.0f))) placementYaw -= 15.0f * kDegree;
    }
    for (uint32_t t = 0; t < coasters::kFlatRideTypeCount; ++t) {
        const coasters::FlatRideType type = coasters::FlatRideType(t);
        const coasters::FlatRideInfo& info = coasters::flatRideInfo(type);
        const bool placingThis = placingFlat && placingFlatType == type;
        // Flat rides go two per row: even indexes at half width, odd ones on the same line filling
        // the rest.
        if (t % 2 == 1) ImGui::SameLine();
        ImGui::PushID(int(t));
        // The ride being placed is drawn in the pressed-button colour, and the colour is popped
        // under the same condition right after the button.
        if (placingThis) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        const std::string name(info.name);
        const bool clicked = ImGui::Button(name.c_str(), ImVec2(t % 2 == 0 ? halfWidth() : fullWidth(), 0.0f));
        if (placingThis) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) {
            const std::string description(info.description);
            // The size line shows a diameter, twice info.radius.
            ImGui::SetTooltip("%s\n\nEmoción %.1f  |  Intensidad %.1f  |  Mareo %.1f\n%u pasajeros por viaje  |  "
                              "Viaje de %.0f s\nOcupa %.0f m de diámetro",
                              description.c_str(), info.excitement, info.intensity, info.nausea, info.riders,
                              info.rideSeconds, 2.0f * info.radius);
        }
        ImGui::PopID();
        if (clicked) {
            if (placingThis) {
                placingFlat = false;
            } else {
                placingFlat = true;
                placingFlatType = type;
                placingTrack = false;
                placingQueue = false;
                moving = false;
            }
        }
    }
    if (placingFlat)
        wrappedColoured(kYellow, "Clic en el terreno para colocarla (R o Ctrl+rueda: girar; clic der.: cancelar)");
}

// [SECTION] Piece palette

void CoasterTool::drawPiecePalette(bool isSlide) {
    using P = PieceType;
    // Chain-lift buttons pass chain = true. Their "##cadena" labels and the +100 ID offset in
    // drawPieceButton keep them apart from the plain buttons for the same pieces.
    if (!isSlide) {
        ImGui::TextUnformatted("Subida con cadena (arrastre):");
        const float t = thirdWidth();
        drawPieceButton(P::Straight, t, true, "Recta##cadena");
        ImGui::SameLine();
        drawPieceButton(P::GentleUp, t, true, "Subir suave##cadena");
        ImGui::SameLine();
        drawPieceButton(P::SteepUp, fullWidth(), true, "Subir fuerte##cadena");
        drawPieceButton(P::Level, fullWidth(), true, "Pasar a plano arriba (con cadena)##cadena");
        // chainEverywhere also makes every plain button below place its piece with a chain.
        ImGui::Checkbox("Poner cadena en todas las piezas", &chainEverywhere);
        ImGui::TextUnformatted("Piezas normales:");
    }
    // Two buttons per row: half width, then the remainder.
    auto pair = [&](P a, P b, const char* la, const char* lb) {
        drawPieceButton(a, halfWidth(), false, la);
        ImGui::SameLine();
        drawPieceButton(b, fullWidth(), false, lb);
    };
    // Every item but the last gets a third or quarter width; the last fills what is left.
    auto row = [&](std::initializer_list<std::pair<P, const char*>> items, bool quarters) {
        const float width = quarters ? quarterWidth() : thirdWidth();
        size_t k = 0;
        for (const auto& [type, label] : items) {
            if (k > 0) ImGui::SameLine();
            const bool last = k + 1 == items.size();
            drawPieceButton(type, last ? fullWidth() : width, false, label);
            ++k;
        }
    };
    // A null label makes drawPieceButton use the piece's own name.
    pair(P::Straight, P::ShortStraight, nullptr, nullptr);
    row({{P::LeftTight, "Izq. cerrada"}, {P::LeftMedium, "Izq. media"}, {P::LeftWide, "Izq. abierta"}}, false);
    row({{P::RightTight, "Der. cerrada"}, {P::RightMedium, "Der. media"}, {P::RightWide, "Der. abierta"}}, false);
    pair(P::LeftHalfTurn, P::RightHalfTurn, "Media vuelta izq. (180°)", "Media vuelta der. (180°)");
    ImGui::TextUnformatted("Curvas bajando:");
    row({{P::DescendingLeft45, "Izq. 45°##baja"},
         {P::DescendingLeft90, "Izq. 90°##baja"},
         {P::DescendingRight45, "Der. 45°##baja"},
         {P::DescendingRight90, "Der. 90°##baja"}},
        true);
    // Rising curves are not offered on slides.
    if (!isSlide) {
        ImGui::TextUnformatted("Curvas subiendo:");
        row({{P::AscendingLeft45, "Izq. 45°##sube"},
             {P::AscendingLeft90, "Izq. 90°##sube"},
             {P::AscendingRight45, "Der. 45°##sube"},
             {P::AscendingRight90, "Der. 90°##sube"}},
            true);
    }
    pair(P::GentleUp, P::SteepUp, nullptr, nullptr);
    pair(P::GentleDown, P::SteepDown, nullptr, nullptr);
    drawPieceButton(P::Level, fullWidth(), false, "Pasar a plano (Nivelar)");
    pair(P::Loop, P::Corkscrew, nullptr, nullptr);
    // Free-form inversions depend on panelKind, set in drawUi, and are offered only for roller
    // coasters.
    if (!isSlide && panelKind == coasters::RollerCoaster) {
        ImGui::TextUnformatted("Inversiones a tu manera:");
        pair(P::VerticalUp45, P::VerticalDown45, "Curva vert. arriba 45°", "Curva vert. abajo 45°");
        pair(P::LeftHalfCorkscrew, P::RightHalfCorkscrew, "Medio tirabuzón izq.", "Medio tirabuzón der.");
    }
    pair(P::Brakes, P::Booster, nullptr, nullptr);
}

void CoasterTool::drawPieceButton(PieceType type, float width, bool chain, const char* label) {
    // Looks up the live record, not the frame copy, so fit checks see edits made earlier in this
    // frame.
    const Coaster* R = selectedRide ? store->find(*selectedRide) : nullptr;
    // Edit mode means a track ride with a selected piece: buttons then replace that piece or
    // insert after it, instead of appending.
    const bool editMode = R && R->kind != coasters::FlatRide && hasSelectedPiece();
    bool fits = false, needsLevel = false;
    if (editMode) {
        // The key includes the record's version, so any change to the ride makes older entries
        // miss instead of giving stale answers.
        const auto key = std::make_tuple(insertAfter, uint8_t(type), *selectedPiece, R->version);
        // The cache is emptied once it holds more than 256 entries, which keeps it small.
        if (fitCache.size() > 256) fitCache.clear();
        auto found = fitCache.find(key);
        if (found == fitCache.end()) {
            uint64_t newIndex = 0;
            // planPieceEdit is called only to test feasibility; newIndex is discarded.
            const bool ok = planPieceEdit(*R, *selectedPiece, type, insertAfter, false, newIndex).has_value();
            found = fitCache.emplace(key, ok).first;
        }
        fits = found->second;
    } else if (R) {
        // Appending also reports whether a leveling piece would be added first, which picks the
        // tooltip below.
        fits = canAppendPiece(*R, type, needsLevel);
    }
    const bool withChain = chain || chainEverywhere;
    const std::string name(coasters::pieceInfo(type).name);
    const char* text = label ? label : name.c_str();

    // Adding 100 for chain buttons keeps a piece's chain and plain buttons from sharing an ID.
    ImGui::PushID(int(type) + (chain ? 100 : 0));
    ImGui::BeginDisabled(!fits);
    const bool clicked = ImGui::Button(text, ImVec2(width, 0.0f));
    ImGui::EndDisabled();
    ImGui::PopID();
    // Clicks come only from enabled buttons, so a piece that does not fit is never applied.
    if (clicked && R) {
        const uint64_t ride = *selectedRide;
        if (editMode)
            applyPieceEdit(ride, *selectedPiece, type, insertAfter, withChain,
                           insertAfter ? "Insertar pieza" : "Sustituir pieza");
        else
            addPieceAssisted(ride, type, withChain);
    }
    // Hover state is set even over disabled buttons.
    if (!hoveredEvenDisabled()) return;
    hoveredPiece = type;
    pieceHovered = true;
    hoveredChain = withChain;

    // The tooltip texts below are chosen by comparing the piece type's raw numeric value.
    const uint8_t t = uint8_t(type);
    // Tooltip priority: a piece not allowed for this ride kind, then an automatic leveling step,
    // then reasons a piece does not fit, then a plain description.
    if (R && !coasters::pieceAllowedForKind(R->kind, type)) {
        ImGui::SetTooltip("%s", R->kind == coasters::BoatRiver
                                    ? "Las barcas no pueden usar esta pieza (sin inversiones, frenos ni propulsores)"
                                    : "Los toboganes solo pueden bajar: esta pieza no está disponible");
        return;
    }
    if (needsLevel) {
        ImGui::SetTooltip("Se pondrá \"Nivelar\" antes (esta pieza necesita la vía horizontal)");
        return;
    }
    if (!fits && R) {
        if (t == 15 || t == 22 || t == 23) {
            ImGui::SetTooltip("Los tirabuzones van con la vía horizontal: derecha o boca abajo\n(p. ej. arriba de un "
                              "medio looping hecho con 4 curvas verticales)");
            return;
        }
        if (t == 20 || t == 21) {
            ImGui::SetTooltip("Las curvas verticales no se pueden poner con la vía ladeada (a mitad de un tirabuzón)");
            return;
        }
    }
    const coasters::PieceInfo& info = coasters::pieceInfo(type);
    // The first matching case sets the tooltip. A negative pitchWhileTurning reads "baja" and a
    // positive one "sube", and piece types that match no case get no tooltip.
    if (t == 20 || t == 21)
        ImGui::SetTooltip("Suma 45° de inclinación a la que ya tenga la vía.\n2 = subida vertical, 4 = medio looping "
                          "(boca abajo), 8 = looping completo.");
    else if (t == 22 || t == 23)
        ImGui::SetTooltip("Gira la vía 180° sobre sí misma.\nTras un medio looping te deja derecho mirando hacia atrás "
                          "(Immelmann).");
    else if (info.pitchWhileTurning != 0.0f)
        ImGui::SetTooltip("%s\nGira mientras %s. Varias seguidas hacia el mismo lado forman una espiral continua.",
                          name.c_str(), info.pitchWhileTurning < 0.0f ? "baja" : "sube");
    else if (t == 13)
        ImGui::SetTooltip("Deja la vía horizontal después de una subida o una bajada (22 m).\nCurvas, loopings, frenos "
                          "y propulsores necesitan la vía horizontal:\nsi hace falta, esta pieza se pone sola delante "
                          "de ellos.");
}

} // namespace zlvr::game

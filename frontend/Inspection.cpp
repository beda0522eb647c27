// The inspection report and the App's inspection mode.
//
// [SECTION] Report lines
// [SECTION] Close-up
// [SECTION] App::runInspection

#include "frontend/Inspection.h"

#include "app/App.h"
#include "buildings/BuildingRenderer.h"
#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "environment/AmbientAudio.h"
#include "game/ParkTool.h"
#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "guests/render/PersonAppearance.h"
#include "paths/PathNetwork.h"
#include "app/ParksFolder.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>

namespace zlvr {

namespace {

// Degrees per radian: multiplying by it turns radians into degrees (the ride report), dividing by
// it turns degrees into radians (the camera angles in runInspection and closeUpCamera).
constexpr float kDegPerRad = 57.29578f;

// A destination whose kind is nonzero counts as a ride; kind 0 is skipped by the access and
// boarding reports.
bool isRide(const guests::Destination& d) { return d.kind != 0; }

} // namespace

// [SECTION] Report lines

std::filesystem::path resolveInspectedFile(const std::string& text, const std::filesystem::path& parksFolder) {
    // The argument's bytes are copied into a u8string so std::filesystem reads them as UTF-8
    // rather than in the platform's narrow encoding, and a name with accents finds its file.
    const std::u8string utf8(text.begin(), text.end());
    const std::filesystem::path given(utf8);
    std::error_code ec;
    // The text is kept as given when something exists there, when there is no parks folder to
    // search, or when it is absolute. A check that fails sets ec and counts as "not there" instead
    // of throwing.
    if (std::filesystem::exists(given, ec) || parksFolder.empty() || given.is_absolute()) return given;
    // The folder is searched with the bare name first, then with ".zlvr" appended: "Demo" tries
    // folder/Demo, then folder/Demo.zlvr.
    for (const std::filesystem::path& candidate : {parksFolder / given, parksFolder / (utf8 + u8".zlvr")})
        if (std::filesystem::exists(candidate, ec)) return candidate;
    // Nothing matched, so the text goes on unchanged and the load reports the name the user typed
    // as missing.
    return given;
}

std::vector<std::string> inspectRides(const coasters::CoasterStore& rides) {
    std::vector<std::string> lines;
    // i counts every slot, including deleted ones, so the printed number is the same index that
    // options.inspectRide uses to pick a ride.
    for (size_t i = 0; i < rides.coasters.size(); ++i) {
        const coasters::Coaster& c = rides.coasters[i];
        if (!c.exists) continue;
        // Kind and closed are cast to unsigned so they print as numbers, and the station yaw is
        // converted from radians to degrees.
        lines.push_back(fmt::format("Atracción {} '{}': tipo {}, piezas {}, cerrada {}, estación ({:.1f},{:.1f},{:.1f}) "
                                    "giro {:.0f}°",
                                    i, c.name, unsigned(c.kind), c.pieces.size(), unsigned(c.closed), c.station.x,
                                    c.station.y, c.station.z, c.stationYaw * kDegPerRad));
    }
    return lines;
}

std::vector<std::string> inspectObjectsNear(const buildings::PlacedObjectStore& objects,
                                            const buildings::PieceCatalog& catalog, glm::vec2 point, float radius) {
    // Keying by name merges pieces that share a catalogue name, and std::map iteration yields the
    // names in ascending byte order.
    std::map<std::string, uint32_t> counts; // std::string compares bytes
    for (const buildings::PlacedObject& o : objects.objects) {
        // Distance in plan: the 2D point holds (x, z), so the object's z is compared with point.y.
        // An object exactly `radius` away is left out.
        if (!o.alive || std::hypot(o.x - point.x, o.z - point.y) >= radius) continue;
        // A piece the catalogue does not know is still counted, under "pieza N".
        const std::string name = catalog.contains(o.piece) ? catalog[o.piece].name : fmt::format("pieza {}", o.piece);
        ++counts[name];
    }
    std::vector<std::string> lines;
    for (const auto& [name, count] : counts) lines.push_back(fmt::format("Objetos junto a la estación: {} x{}", name, count));
    return lines;
}

std::string inspectQueueCount(const guests::GuestPopulation& population) {
    uint32_t queuing = 0;
    for (const guests::Guest& g : population.guests)
        if (g.alive && g.state == guests::Queuing) ++queuing;
    return fmt::format("Visitantes en cola: {}", queuing);
}

std::vector<std::string> inspectPaths(const paths::PathNetwork& paths, int32_t defaultGateNode) {
    uint32_t aliveNodes = 0;
    // Nodes are counted by their alive flag; the segment count comes from liveSegmentCount.
    for (const paths::PathNode& n : paths.nodes) aliveNodes += n.alive ? 1 : 0;
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Caminos: {} nodos vivos, {} tramos; entrada {}", aliveNodes, paths.liveSegmentCount(),
                                defaultGateNode));
    for (const paths::PathSegment& s : paths.segments) {
        // Segments that are dead, or whose end index lies past the node list, are skipped, so the
        // two lookups below stay inside nodes.
        if (!s.alive || s.nodeA >= paths.nodes.size() || s.nodeB >= paths.nodes.size()) continue;
        const glm::vec3 a = paths.nodes[s.nodeA].position, b = paths.nodes[s.nodeB].position;
        lines.push_back(fmt::format("  tramo {}-{}: ({:.1f},{:.1f},{:.1f}) -> ({:.1f},{:.1f},{:.1f}) ancho {:.1f} estilo {}",
                                    s.nodeA, s.nodeB, a.x, a.y, a.z, b.x, b.y, b.z, s.width, unsigned(s.style)));
    }
    return lines;
}

std::vector<std::string> inspectAccess(const std::vector<guests::Destination>& destinations) {
    std::vector<std::string> lines;
    for (const guests::Destination& d : destinations) {
        if (!isRide(d)) continue;
        // A negative nodeA means the ride has no path reaching it; its distance is printed as
        // -1.0.
        const bool reached = d.nodeA >= 0;
        const float distance = reached ? glm::distance(d.position, d.accessPoint) : -1.0f;
        lines.push_back(fmt::format("Acceso de '{}': {} (posición ({:.1f},{:.1f},{:.1f}), acceso ({:.1f},{:.1f},{:.1f}), "
                                    "distancia {:.1f})",
                                    d.name, reached ? "sí" : "SIN CAMINO", d.position.x, d.position.y, d.position.z,
                                    d.accessPoint.x, d.accessPoint.y, d.accessPoint.z, distance));
    }
    return lines;
}

std::vector<std::string> inspectBoarding(const std::vector<guests::Destination>& destinations) {
    std::vector<std::string> lines;
    for (const guests::Destination& d : destinations) {
        if (!isRide(d)) continue;
        lines.push_back(fmt::format("'{}': a bordo {}, en cola {}, subiendo al andén {} (sitios de embarque {})", d.name,
                                    d.riders.size(), d.queue.size(), d.boarding.size(), d.seatPoints.size()));
    }
    return lines;
}

std::vector<std::string> inspectGates(const guests::GuestPopulation& population, const paths::PathNetwork& paths) {
    std::vector<std::string> lines;
    for (const guests::ParkGate& gate : population.gates) {
        // A gate whose node index is out of range or dead gets no line.
        if (gate.node >= paths.nodes.size() || !paths.nodes[gate.node].alive) continue;
        const glm::vec3 at = paths.nodes[gate.node].position;
        uint32_t near = 0, leaving = 0;
        for (const guests::Guest& g : population.guests) {
            // 12 m is measured in plan by horizontalDistance; a guest exactly 12 m away is not
            // counted. Leaving guests are a subset of `near`.
            if (!g.alive || paths::horizontalDistance(g.position, at) >= 12.0f) continue;
            ++near;
            if (g.state == guests::Leaving) ++leaving;
        }
        lines.push_back(fmt::format("Puerta en ({:.0f},{:.0f}) [{}]: {} personas a menos de 12 m ({} saliendo)", at.x, at.z,
                                    guests::gateModeName(gate.mode), near, leaving));
    }
    return lines;
}

std::vector<std::string> inspectCrowds(const std::vector<guests::Guest>& guests,
                                       const std::vector<guests::Destination>& destinations) {
    // One 5 m square of the ground plan: grid coordinates, guest count, a count per state and the
    // destinations its guests head for.
    struct Cell {
        int32_t i = 0, j = 0;
        uint32_t count = 0;
        // Six state slots; any state value above 5 is added to slot 5.
        std::array<uint32_t, 6> states{};
        std::vector<std::pair<int32_t, uint32_t>> goals; // destination, guests; in the order first met
    };
    // Maps a cell's grid coordinates to its place in `cells`, so cells stay in the order first
    // met.
    std::map<std::pair<int32_t, int32_t>, size_t> index;
    std::vector<Cell> cells;
    for (const guests::Guest& g : guests) {
        // Guests on a ride are left out, so only people on the ground make up a crowd.
        if (!g.alive || g.state == guests::OnRide) continue;
        // floor, not truncation, so negative coordinates fall into the cell below: x = -0.5 gives
        // i = -1, x = 7 gives i = 1.
        const int32_t i = int32_t(std::floor(g.position.x / 5.0f)), j = int32_t(std::floor(g.position.z / 5.0f));
        // A new key maps to cells.size(), which is where the push_back below puts the new cell.
        auto [it, added] = index.try_emplace({i, j}, cells.size());
        if (added) cells.push_back(Cell{i, j});
        Cell& cell = cells[it->second];
        ++cell.count;
        ++cell.states[std::min<size_t>(g.state, 5)];
        // A negative destination means no goal; such a guest counts in the cell but not in its
        // goals.
        if (g.destination >= 0) {
            auto goal = std::find_if(cell.goals.begin(), cell.goals.end(),
                                     [&](const auto& p) { return p.first == g.destination; });
            if (goal == cell.goals.end()) cell.goals.push_back({g.destination, 1});
            else ++goal->second;
        }
    }
    // Busiest first; stable_sort keeps cells with equal counts in the order first met.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.count > b.count; });
    std::vector<std::string> lines;
    // At most ten lines, even when more cells are occupied.
    for (size_t k = 0; k < cells.size() && k < 10; ++k) {
        const Cell& c = cells[k];
        std::string goalName = "-";
        uint32_t goalCount = 0;
        for (const auto& [destination, count] : c.goals) {
            // Only a strictly larger count takes over, so on a tie the destination met first wins.
            // When no guest has a goal, the name stays "-" and the count 0.
            if (count <= goalCount) continue;
            goalCount = count;
            // A destination index past the list prints as "?".
            goalName = size_t(destination) < destinations.size() ? destinations[size_t(destination)].name : "?";
        }
        // The cell centre is (i + 0.5) * 5 metres, so i = 3 prints 17.5.
        lines.push_back(fmt::format("Aglomeración en ({:.0f},{:.0f}): {} personas (paseando {}, en cola {}, comprando {}, "
                                    "saliendo {}, subiendo {}); la mayoría va a '{}' ({})",
                                    (float(c.i) + 0.5f) * 5.0f, (float(c.j) + 0.5f) * 5.0f, c.count, c.states[0],
                                    c.states[1], c.states[3], c.states[4], c.states[5], goalName, goalCount));
    }
    return lines;
}

// [SECTION] Close-up

std::optional<uint32_t> closeUpSubject(const std::vector<guests::Guest>& guests, const std::vector<glm::vec3>& drawn,
                                       glm::vec2 point) {
    // Stays empty until the first candidate, so bestDistance's starting value is never compared.
    // nullopt is returned when no guest is alive and walking.
    std::optional<uint32_t> best;
    float bestDistance = 0.0f;
    // The loop stops at the shorter of the two vectors.
    for (size_t i = 0; i < guests.size() && i < drawn.size(); ++i) {
        if (!guests[i].alive || guests[i].state != guests::Walking) continue;
        const float d = std::hypot(drawn[i].x - point.x, drawn[i].z - point.y);
        // The comparison is strict, so on equal distances the lowest index is kept.
        if (!best || d < bestDistance) {
            best = uint32_t(i);
            bestDistance = d;
        }
    }
    return best;
}

render::CameraView closeUpCamera(glm::vec3 feet, float yaw, float heightScale, bool body, float sideAngleDeg) {
    render::CameraView view;
    if (body) {
        // The whole-figure view circles the person: yaw plus the side angle in radians, so 90
        // degrees puts the eye at the person's side. It aims 0.9 m above the feet from 2.4 m away
        // and 1.1 m up.
        const float a = yaw + sideAngleDeg / kDegPerRad;
        view.target = {feet.x, feet.y + 0.9f, feet.z};
        view.eye = {feet.x + 2.4f * std::sin(a), feet.y + 1.1f, feet.z + 2.4f * std::cos(a)};
    } else {
        // Face height is 1.55 m scaled by heightScale, less 5 cm: with heightScale 1.1 it is
        // feet.y + 1.655. The eye sits 10 cm higher, 1.1 m out along yaw.
        const float u = feet.y + 1.55f * heightScale - 0.05f;
        view.target = {feet.x, u, feet.z};
        view.eye = {feet.x + 1.1f * std::sin(yaw), u + 0.1f, feet.z + 1.1f * std::cos(yaw)};
    }
    view.up = {0.0f, 1.0f, 0.0f};
    // 0.6981 rad is a 40 degree vertical field. The near plane is 5 cm because the eye is only
    // about a metre from the subject.
    view.fovY = 0.6981f;
    view.nearPlane = 0.05f;
    return view;
}

// [SECTION] App::runInspection

void App::runInspection() {
    // Logs each line with the "[inspect]" tag, which the report functions leave out.
    const auto report = [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) spdlog::info("[inspect] {}", line);
    };
    // The fixed step, used for every tick simulated below.
    const float dt = float(step);

    // Each block runs once, when tickCount reaches its number; the tick numbers fix the order of
    // load, report, camera and shot.
    if (tickCount == 3) {
        // Muted and with edge scrolling off, so the mouse position cannot move the camera during
        // the run.
        ambientAudio->volumes.mute = 1;
        orbitCamera.edgeScrolling = 0;
        // The inspected file is only read: the path goes back to the self-test
        // park at once, so no later save can overwrite it.
        const std::filesystem::path previous = currentParkPath;
        currentParkPath = resolveInspectedFile(options.inspect, parksFolder());
        const std::filesystem::path inspected = currentParkPath;
        loadPark();
        // The previous path is restored before the failure check, so it is put back whether or not
        // the load worked.
        currentParkPath = previous;
        if (lastLoadFailed) {
            // Reporting on the generated park instead would pass for a report
            // on the file.
            spdlog::error("[inspect] No se pudo cargar {}: {}", pathText(inspected), statusText);
            // Exit code 1 and a quit request stop the run with no report and no screenshot.
            unattendedExitCode = 1;
            window->quitRequested = true;
            return;
        }
        report(inspectRides(park.coasters));
        report(inspectObjectsNear(park.objects, buildingRenderer->catalog, kInspectedStation, kInspectedStationRadius));
        spdlog::info("[inspect] {}", inspectQueueCount(park.guests));
        report(inspectPaths(park.paths, park.guests.defaultGateNode));
    }

    if (tickCount == 6) {
        // One guest update runs before the access report, which reads guestSystem->destinations.
        guestSystem->update(dt);
        report(inspectAccess(guestSystem->destinations));
        // 60 steps per unit of rideTime, rounded down: rideTime 2.5 gives 150 passes, each a ride
        // tick followed by a guest update.
        const int steps = int(std::floor(options.rideTime * 60.0f));
        for (int i = 0; i < steps; ++i) {
            rideSystem->tick(dt);
            guestSystem->update(dt);
        }
        report(inspectBoarding(guestSystem->destinations));
        report(inspectGates(park.guests, park.paths));
        report(inspectCrowds(park.guests.guests, guestSystem->destinations));

        // Each panel option opens the park tool; the sectors and opinions options also pick their
        // tab.
        if (options.parkPanel) setActiveTool(parkTool.get());
        if (options.sectors) {
            setActiveTool(parkTool.get());
            parkTool->showSectorsTab = true;
        }
        if (options.opinions) {
            setActiveTool(parkTool.get());
            parkTool->showOpinionsTab = true;
        }
        if (options.follow) followGuest(false);

        const auto& rides = park.coasters.coasters;
        // True only when the index is in range and that ride slot exists.
        const bool rideNamed = options.inspectRide >= 0 && size_t(options.inspectRide) < rides.size() &&
                               rides[size_t(options.inspectRide)].exists;
        // Order of precedence: ride view, then the look point, then the named ride's station. With
        // --pov the ride camera uses view mode 0, otherwise 2.
        if (options.ride && options.inspectRide >= 0) {
            enterRideView(uint64_t(options.inspectRide));
            rideCamera->setViewMode(options.pov ? 0 : 2);
        } else if (options.look) {
            // Yaw and pitch arrive in degrees and are converted to radians; look->y goes in the
            // last argument, which the station case fixes at 60.
            orbitCamera.setPose({options.look->x, 0.0f, options.look->z}, options.yaw / kDegPerRad,
                                options.pitch / kDegPerRad, options.look->y);
        } else if (rideNamed) {
            const glm::vec3 s = rides[size_t(options.inspectRide)].station;
            orbitCamera.setPose({s.x, 0.0f, s.z}, options.yaw / kDegPerRad, options.pitch / kDegPerRad, 60.0f);
        }
    }

    // The close-up needs both the face option and a look point, which chooses the subject.
    if (tickCount == 8 && options.inspectFace && options.look) {
        auto& records = park.guests.guests;
        // Parallel to records. Dead guests keep zero entries, which closeUpSubject skips because
        // it checks alive.
        std::vector<glm::vec3> drawn(records.size());
        std::vector<float> yaws(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].alive) continue;
            const guests::GuestPose pose = guestSystem->guestPose(uint32_t(i));
            drawn[i] = pose.position;
            yaws[i] = pose.yaw;
        }
        if (const auto subject = closeUpSubject(records, drawn, {options.look->x, options.look->z})) {
            // Every guest's walk speed is set to zero, so the subject stays at the spot the camera
            // frames for the later shot.
            for (guests::Guest& g : records) g.walkSpeed = 0.0f;
            // Lowered limits let the orbit camera come within a metre of the figure and down to
            // face height.
            orbitCamera.minDistance = 1.0f;
            orbitCamera.minEyeHeight = 0.5f;
            // heightScale comes from the guest's seed, through the same appearance the figure is
            // drawn with, so the face height matches the drawing.
            const float heightScale = guests::makeAppearance(records[*subject].seed).heightScale;
            // The drawn pose, not the simulated point: the picture must frame
            // the figure as it stands on the path.
            closeUpView = closeUpCamera(drawn[*subject], yaws[*subject], heightScale, options.inspectBody,
                                        options.inspectAngle);
        }
    }

    // A close-up is shot at tick 40 and quits at 80. Otherwise the shot is at 200 and the quit at
    // 240, or at 900 with --perf.
    const uint64_t shotTick = options.inspectFace ? 40 : 200;
    const uint64_t quitTick = options.inspectFace ? 80 : (options.perf ? 900 : 240);
    // No screenshot is taken unless a path was given.
    if (tickCount == shotTick && !options.screenshot.empty()) takeScreenshot(std::filesystem::path(options.screenshot));
    if (tickCount == quitTick) window->quitRequested = true;
}

} // namespace zlvr

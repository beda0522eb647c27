#pragma once
// The inspection report ("--inspect park file"): what a park holds and how its
// guests get on, written to the log one fact per "[inspect]" line.
//
// App::runInspection (Inspection.cpp) drives the mode tick by tick: tick 3
// loads the file and writes the static report, tick 6 lets the guests move and
// writes the dynamic one and poses the camera, tick 8 builds the close-up of
// one guest's face or body, then a screenshot and the end of the run. The
// lines themselves are built by the free functions below, which read the park
// and the guest system and touch nothing, so they are tested without a window.
// The returned lines carry no "[inspect] " tag; the App adds it when logging.
//
// Main thread only; nothing throws.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/CameraView.h"

namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::guests { struct GuestPopulation; struct Guest; struct Destination; }

namespace zlvr {

// The station whose surroundings the report lists, and how far it looks.
inline constexpr glm::vec2 kInspectedStation{455.0f, 736.0f};
inline constexpr float kInspectedStationRadius = 20.0f;

// The file "--inspect" names: the text as a path when something is there,
// otherwise the same name in the parks folder, with or without ".zlvr" (so
// "--inspect Demo.zlvr" and "--inspect Demo" find the park "--crear-parque
// Demo" saved), otherwise the text unchanged so the load reports it missing.
std::filesystem::path resolveInspectedFile(const std::string& text, const std::filesystem::path& parksFolder);

// One line per live ride, in index order.
std::vector<std::string> inspectRides(const coasters::CoasterStore& rides);
// Alive objects less than `radius` from `point` (in plan), counted by catalogue
// name, names in ascending byte order.
std::vector<std::string> inspectObjectsNear(const buildings::PlacedObjectStore& objects,
                                            const buildings::PieceCatalog& catalog, glm::vec2 point, float radius);
std::string inspectQueueCount(const guests::GuestPopulation& population);
// The summary line, then one line per live segment.
std::vector<std::string> inspectPaths(const paths::PathNetwork& paths, int32_t defaultGateNode);
// How each ride (destination that is not a shop) is reached from the paths.
std::vector<std::string> inspectAccess(const std::vector<guests::Destination>& destinations);
// Riders, queue, boarding and seat points of each ride.
std::vector<std::string> inspectBoarding(const std::vector<guests::Destination>& destinations);
// People near each gate whose node is alive.
std::vector<std::string> inspectGates(const guests::GuestPopulation& population, const paths::PathNetwork& paths);
// The ten 5 m cells with the most guests not on a ride, busiest first.
std::vector<std::string> inspectCrowds(const std::vector<guests::Guest>& guests,
                                       const std::vector<guests::Destination>& destinations);

// The walking guest drawn nearest (in plan) to `point`; `drawn` holds each
// guest's drawn position, parallel to `guests`.
std::optional<uint32_t> closeUpSubject(const std::vector<guests::Guest>& guests,
                                       const std::vector<glm::vec3>& drawn, glm::vec2 point);
// The close-up of a person standing at `feet` facing `yaw`: the face (at the
// height of a person of `heightScale`) from 1.1 m in front, or with `body` the
// whole figure from 2.4 m, `sideAngleDeg` round from the front.
render::CameraView closeUpCamera(glm::vec3 feet, float yaw, float heightScale, bool body, float sideAngleDeg);

} // namespace zlvr

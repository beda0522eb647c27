// Loading, saving, starting and opening parks. A failed load or save becomes
// a status message and an error line; the running park carries on untouched.

#include "app/App.h"

#include "app/ParkFile.h"
#include "app/ParksFolder.h"
#include "buildings/BuildingRenderer.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "terrain/TerrainGeneration.h"
#include "terrain/TerrainRenderer.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zlvr {

void App::setParkName(const std::string& name) {
    // The name is sanitized before it feeds both the file path and the edit buffer. The path is
    // rebuilt only when a parks folder is known; otherwise currentParkPath keeps its previous
    // value.
    parkName = sanitizeParkName(name);
    if (!parksFolderPath.empty()) currentParkPath = parkFilePath(parksFolderPath, parkName);
    // The buffer is zeroed first so that no bytes of a longer previous name survive the copy,
    // which takes at most 63 bytes of the new name.
    nameEditBuffer.fill(0);
    std::memcpy(nameEditBuffer.data(), parkName.data(), std::min<size_t>(parkName.size(), 63));
}

std::optional<uint16_t> App::remapSavedPiece(uint16_t saved, std::vector<std::string>& missing) {
    // Saved ids from modelBaseId upward index the park's modelFiles table. With base 40, id 42
    // names modelFiles[2]; that file is looked up by name in the current catalog and replaced by
    // its present id. With a base of 0 only ids below kBuiltInPieceCount survive.
    const uint32_t base = park.modelBaseId;
    if (base != 0 && saved >= base) {
        const size_t k = saved - base;
        // An id past the end of the table has no file to look for, so it is dropped without being
        // reported.
        if (k >= park.modelFiles.size()) return std::nullopt;
        const std::string& file = park.modelFiles[k];
        for (const buildings::PieceInfo& piece : buildingRenderer->catalog.pieces)
            if (piece.modelFile == file) return piece.id;
        // Each missing file is recorded once, however many objects use it, so the load warns once
        // per file.
        if (std::find(missing.begin(), missing.end(), file) == missing.end()) missing.push_back(file);
        return std::nullopt;
    }
    if (saved < buildings::kBuiltInPieceCount) return saved;
    return std::nullopt;
}

// Everything that must forget the previous park after a load or a new park.
void App::afterParkReplaced() {
    confirmReplacePark = 0;
    guestSystem->invalidateWorldCache();
    parkTool->selectedGuest = -1;
    undoHistory.clear();
    terrainRenderer->markAllDirty();
}

void App::loadPark() {
    // No tool stays active across a load.
    setActiveTool(nullptr);
    try {
        loadParkFile(park, currentParkPath);
        std::vector<std::string> missing;
        // remapSavedPiece fills missing as a side effect of the remapping, which is why the
        // warnings are logged only after it.
        park.objects.remapPieces([&](uint16_t saved) { return remapSavedPiece(saved, missing); });
        for (const std::string& name : missing) spdlog::warn("Falta el modelo 3D {}: sus objetos se han quitado", name);
        afterParkReplaced();
        if (missing.empty()) setStatus("Parque cargado", false);
        else setStatus(fmt::format("Parque cargado (faltan {} modelos 3D)", missing.size()), true);
        spdlog::info("Parque cargado de {}", pathText(currentParkPath));
        // --hour overrides the saved time of day and stops the clock, so every load under that
        // option shows the same hour.
        if (options.hour) {
            park.time.hour = *options.hour;
            park.time.running = 0;
        }
        if (options.follow && options.inspect.empty()) followGuest(true);
        // parkFileOrigin changes only on success. savePark compares the target path against it to
        // tell whether a save would land on another park's file.
        parkFileOrigin = currentParkPath;
        lastLoadFailed = false;
    } catch (const std::exception& e) {
        setStatus(fmt::format("Error al cargar: {}", e.what()), true);
        spdlog::error("Error al cargar el parque: {}", e.what());
        // openPark reads this flag to put the previous name and path back.
        lastLoadFailed = true;
    }
}

bool App::savePark(bool replaceOther) {
    // Unless replaceOther is set, a save onto another park's file is refused. confirmReplacePark
    // is raised, and the parks window is opened when there is a parks folder, so the question can
    // be answered there.
    if (!replaceOther && replacesAnotherPark(currentParkPath, parkFileOrigin)) {
        confirmReplacePark = 1;
        if (!parksFolderPath.empty()) parksWindowOpen = 1;
        setStatus(fmt::format("No se ha guardado: ya hay otro parque \"{}\". ¿Reemplazarlo? Contesta en Parques",
                              parkName),
                  true);
        spdlog::warn("No se guarda encima de {}: no es el archivo de este parque", pathText(currentParkPath));
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        // The model table is rebuilt from the catalog on every save: base kBuiltInPieceCount plus
        // the non-empty model files in catalog order. remapSavedPiece reads this table back on
        // load.
        park.modelBaseId = buildings::kBuiltInPieceCount;
        park.modelFiles.clear();
        for (const buildings::PieceInfo& piece : buildingRenderer->catalog.pieces)
            if (!piece.modelFile.empty()) park.modelFiles.push_back(piece.modelFile);
        saveParkFile(park, currentParkPath);
        parkFileOrigin = currentParkPath;
        confirmReplacePark = 0;
        const double size = double(std::filesystem::file_size(currentParkPath));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The size is divided by 1048576, so 3145728 bytes print as 3.0 MB.
        setStatus(fmt::format("Parque guardado ({:.1f} MB, {:.0f} ms)", size / 1048576.0, ms), false);
        spdlog::info("Parque guardado en {}", pathText(currentParkPath));
        return true;
    } catch (const std::exception& e) {
        setStatus(fmt::format("Error al guardar: {}", e.what()), true);
        spdlog::error("Error al guardar el parque: {}", e.what());
        return false;
    }
}

void App::newPark() {
    ParkState fresh;
    // The fixed generation parameters give every new park the same terrain.
    terrain::generateTerrain(fresh.terrain, terrain::TerrainGenParams{1337, 20.0f, 2.5f, 70.0f, 0.32f});
    setActiveTool(nullptr);
    rideCamera->leave();
    // The fresh state reaches park through serializePark and deserializePark, the same
    // deserializer a file load uses, rather than through assignment.
    const std::vector<uint8_t> bytes = serializePark(fresh);
    deserializePark(park, bytes);
    afterParkReplaced();
    // With no origin file, the new park is tied to no existing save.
    parkFileOrigin.clear();
    setParkName(uniqueParkName(parksFolderPath, "Parque nuevo"));
    setStatus(fmt::format("Nuevo parque: \"{}\" (se guarda con Guardar)", parkName), false);
}

void App::openPark(const std::filesystem::path& path) {
    // u8string yields UTF-8 code units, which are copied byte by byte into the std::string the
    // name functions take.
    const auto stem = path.stem().u8string();
    const std::string oldName = parkName;
    const std::filesystem::path oldPath = currentParkPath;
    setParkName(std::string(stem.begin(), stem.end()));
    currentParkPath = path;
    loadPark();
    if (lastLoadFailed) {
        // The name field of the parks window goes back with the name, so
        // that it never offers the unopened park's name for a save.
        setParkName(oldName);
        // setParkName sanitizes, so the old name is also assigned directly to keep it exactly as
        // it was.
        parkName = oldName;
        // The old path is restored explicitly, because the path setParkName rebuilds from the
        // folder can differ from one opened elsewhere.
        currentParkPath = oldPath;
    }
}

} // namespace zlvr

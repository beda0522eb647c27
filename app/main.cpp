// Program entry: logging, the update-package mode, the command line, then one
// App built, run and destroyed inside the one guarded block of the program.

#include "app/App.h"
#include "app/AppOptions.h"
#include "engine/platform/Logging.h"
#include "update/PackageBuilder.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
    using namespace zlvr;
    initLogging();
    spdlog::info("Zelvora arrancando...");

    if (auto packageArgs = update::packageModeArguments(argc, argv)) {
        const int code = update::runPackageMode(*packageArgs);
        shutdownLogging();
        return code;
    }

    int exitCode = 0;
    try {
        const AppOptions options = parseOptions(argc, argv);
        auto app = std::make_unique<App>(options);
        exitCode = app->run();
        app.reset();
    } catch (const std::exception& e) {
        spdlog::critical("Error fatal: {}", e.what());
        exitCode = 1;
    }
    shutdownLogging();
    return exitCode;
}

/*
 * Builds the process-wide logger from a console sink and, when it can be opened, a file sink, and
 * makes it spdlog's default.
 */
#include "engine/platform/Logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace zlvr {

void initLogging() {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic));
    std::string fileError;
    try {
        // The file sink throws spdlog_ex when the file cannot be opened; catching it leaves the
        // console sink alone.
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>("zlvr.log", true));
    } catch (const spdlog::spdlog_ex& e) {
        fileError = e.what();
    }
    auto logger = std::make_shared<spdlog::logger>("zlvr", sinks.begin(), sinks.end());
    logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);  // a killed program still leaves its log
    spdlog::set_default_logger(logger);
    // Warned only after set_default_logger, so the message reaches the new console sink.
    if (!fileError.empty()) spdlog::warn("No se pudo crear zlvr.log; registro solo en consola ({})", fileError);
}

void shutdownLogging() { spdlog::shutdown(); }

} // namespace zlvr

#pragma once
// Copies every line the default logger writes, while it lives, into memory so
// that tests can look for the system's log lines.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zlvr::test {

class LogCapture {
public:
    LogCapture() : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream)) {
        sink->set_pattern("[%l] %v");
        logger = spdlog::default_logger();
        logger->sinks().push_back(sink);
    }
    ~LogCapture() {
        auto& sinks = logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return stream.str(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(stream.str());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Occurrences of `needle` in everything logged so far.
    size_t count(const std::string& needle) const {
        const std::string all = stream.str();
        size_t n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size())) ++n;
        return n;
    }
    bool contains(const std::string& needle) const { return count(needle) > 0; }

private:
    std::ostringstream stream;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
    std::shared_ptr<spdlog::logger> logger;
};

} // namespace zlvr::test

#pragma once
// Copies every line the default logger writes, while it lives, into memory so
// that tests can look for the system's log lines.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

namespace zlvr::test {

class LogCapture {
public:
    LogCapture() {
        sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream);
        sink->set_pattern("%v");
        spdlog::default_logger()->sinks().push_back(sink);
    }
    ~LogCapture() {
        auto& sinks = spdlog::default_logger()->sinks();
        for (auto it = sinks.begin(); it != sinks.end(); ++it) {
            if (*it == sink) {
                sinks.erase(it);
                break;
            }
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return stream.str(); }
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
};

} // namespace zlvr::test

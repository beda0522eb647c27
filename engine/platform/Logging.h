#pragma once
// The process-wide logger "zlvr": a colour console sink on standard output and
// a file sink "zlvr.log" in the working directory, truncated at every start.
// Pattern "[%H:%M:%S.%e] [%^%l%$] %v", level info, flushed on every warning.
// Both sinks are thread-safe. Everyone else logs with spdlog::info(...) etc.

namespace zlvr {

// First call in main. When "zlvr.log" cannot be created the logger keeps the
// console sink alone and says so.
void initLogging();

// Last call in main: flushes and releases every logger.
void shutdownLogging();

} // namespace zlvr

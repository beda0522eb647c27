#pragma once
// Package builder: turns a folder holding a release of the program into one
// update package (update/Package.h), and the command-line mode
// "--crear-actualizacion" that drives it before any window exists.
//
// Keeps no state; runs on the calling thread; reports failure as false plus a
// Spanish sentence and throws nothing of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zlvr::update {

// Version written when the command line names none.
inline constexpr const char* kDefaultPackageVersion = "0.2.0";

// True when a file found in the folder travels in the package. `relativePath`
// is in generic form; the test ignores ASCII case. Left out: the top-level
// folders saves/, screenshots/, logs/, parques/; the top-level files zlvr.log,
// imgui.ini, servidor.txt, zlvr_tests.exe; any path whose extension (from the
// last '.' of the whole path) is .log, .zlvr, .zlvrup or .pdb.
bool shouldPackFile(const std::string& relativePath);

// Packs every selected regular file below `folder` (subfolders included) into
// `outputFile`, entries sorted by path. Links to folders are not entered; a
// link to a file inside the folder travels under the link's own name, one
// that leads out of the folder is left out with a warning. A path that breaks
// the entry-path rule stops the build. Nothing is written on any failure
// before the package write itself.
bool buildPackage(const std::filesystem::path& folder, const std::filesystem::path& outputFile,
                  const std::string& version, std::string& error);

// The package mode's pre-scan of the command line: the arguments after the
// first "--crear-actualizacion" that has at least two arguments after it, or
// nothing when there is no such occurrence (the program then starts normally).
std::optional<std::vector<std::string>> packageModeArguments(int argc, const char* const* argv);

// Runs the package mode with the arguments after "--crear-actualizacion"
// (source folder, output file, optional version; a third argument beginning
// with '-' is not a version). Logs the outcome and returns the process exit
// code: 0 when the package was written, 1 otherwise.
int runPackageMode(const std::vector<std::string>& args);

} // namespace zlvr::update

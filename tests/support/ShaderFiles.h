#pragma once
// Unit tests construct renderers on the fake device without compiled shaders
// (sanitizer builds skip the shader step). These helpers put a tiny
// placeholder SPIR-V file in <basePath>/shaders for every program that is
// missing, and never touch a file that exists.

#include <initializer_list>
#include <string>
#include <vector>

namespace zlvr::test {

// The 23 programs render::Renderer loads.
const std::vector<std::string>& rendererShaderFiles();

void ensureShaderFiles(const std::vector<std::string>& fileNames);

} // namespace zlvr::test

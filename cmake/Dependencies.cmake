# Third-party libraries: Debian 12 packages, plus SDL3, Dear ImGui and
# VulkanMemoryAllocator from the local prefix that scripts/install-deps.sh fills.
list(PREPEND CMAKE_PREFIX_PATH "${ZLVR_THIRD_PARTY}")

find_package(Threads REQUIRED)
find_package(Vulkan REQUIRED)
find_package(SDL3 CONFIG REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)

set(ZLVR_IMGUI_DIR "${ZLVR_THIRD_PARTY}/imgui")
if(NOT EXISTS "${ZLVR_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui no encontrado en ${ZLVR_IMGUI_DIR}: ejecuta scripts/install-deps.sh")
endif()
add_library(zlvr_imgui STATIC
  ${ZLVR_IMGUI_DIR}/imgui.cpp ${ZLVR_IMGUI_DIR}/imgui_draw.cpp
  ${ZLVR_IMGUI_DIR}/imgui_tables.cpp ${ZLVR_IMGUI_DIR}/imgui_widgets.cpp
  ${ZLVR_IMGUI_DIR}/imgui_demo.cpp ${ZLVR_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp)
target_include_directories(zlvr_imgui SYSTEM PUBLIC ${ZLVR_IMGUI_DIR} ${ZLVR_IMGUI_DIR}/backends)
target_link_libraries(zlvr_imgui PUBLIC SDL3::SDL3)
target_compile_options(zlvr_imgui PRIVATE -w)

# Everything the program's own code may include.
add_library(zlvr_deps INTERFACE)
target_include_directories(zlvr_deps SYSTEM INTERFACE "${ZLVR_THIRD_PARTY}/include" /usr/include/stb)
target_compile_definitions(zlvr_deps INTERFACE
  GLM_FORCE_DEPTH_ZERO_TO_ONE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL
  SPDLOG_FMT_EXTERNAL)
target_link_libraries(zlvr_deps INTERFACE
  Threads::Threads Vulkan::Vulkan SDL3::SDL3 zlvr_imgui fmt::fmt spdlog::spdlog glm::glm
  CURL::libcurl nlohmann_json::nlohmann_json PkgConfig::ZSTD ${CMAKE_DL_LIBS})

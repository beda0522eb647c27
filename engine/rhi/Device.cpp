#include "engine/rhi/Device.h"

#include <stdexcept>

namespace zlvr::rhi {

std::unique_ptr<Device> createDevice(const DeviceDesc& desc, Window& window) {
    if (desc.backend != Backend::Vulkan) throw std::runtime_error("Backend gráfico no soportado");
    throw std::runtime_error("Vulkan: back end aún no disponible");
}

} // namespace zlvr::rhi

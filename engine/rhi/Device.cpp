/*
 * Chooses the backend: only the Vulkan value builds a device on the window, returned as an owning
 * pointer.
 */
#include "engine/rhi/Device.h"

#include "engine/rhi/vulkan/VulkanDevice.h"

#include <stdexcept>

namespace zlvr::rhi {

std::unique_ptr<Device> createDevice(const DeviceDesc& desc, Window& window) {
    if (desc.backend != Backend::Vulkan) throw std::runtime_error("Backend gráfico no soportado");
    return std::make_unique<vulkan::VulkanDevice>(desc, window);
}

} // namespace zlvr::rhi

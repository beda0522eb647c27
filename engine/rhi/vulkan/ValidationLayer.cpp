/*
 * Reports whether the Khronos validation layer is installed by listing the instance layers twice,
 * first for the count and then for the entries; a failed listing answers false.
 */
#include "engine/rhi/Device.h"

#include <vulkan/vulkan.h>

#include <cstring>
#include <vector>

namespace zlvr::rhi {

bool validationLayerAvailable() {
    uint32_t count = 0;
    if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) return false;
    std::vector<VkLayerProperties> layers(count);
    if (vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) return false;
    for (const VkLayerProperties& layer : layers)
        if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0) return true;
    return false;
}

} // namespace zlvr::rhi

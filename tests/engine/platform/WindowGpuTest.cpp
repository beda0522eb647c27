/*
 * Opens a real Window on whichever video driver is set and checks that it can give a Vulkan 1.3
 * instance a surface while the Khronos validation layer watches. Order matters: the window first,
 * then an instance with the debug messenger chained in, then the surface from the window, a device
 * count, and teardown of the surface before the instance. Any validation error adds a test failure
 * with its message, and the final check requires the count to be zero.
 */
#include "engine/platform/Window.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_vulkan.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstring>
#include <vector>

using namespace zlvr;

namespace {

// Atomic because the messenger callback may run on a thread other than the test's.
std::atomic<int> validationErrors{0};

VKAPI_ATTR VkBool32 VKAPI_CALL onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                         VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT* data,
                                         void*) {
    // Warnings are requested from the messenger but only errors count as failures.
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        ++validationErrors;
        ADD_FAILURE() << data->pMessage;
    }
    // Returning VK_FALSE lets the Vulkan call that raised the message go on.
    return VK_FALSE;
}

} // namespace

// The window opens on whatever video driver is set (offscreen when headless)
// and gives a Vulkan 1.3 instance a surface, with validation watching.
TEST(WindowGpu, OpensWithAVulkanSurfaceAndClosesCleanly) {
    // The window gives a non-zero pixel size even when the offscreen driver is used.
    Window window(WindowDesc{"Zelvora", 640, 360, true, false, true});
    EXPECT_GT(window.pixelWidth, 0);
    EXPECT_GT(window.pixelHeight, 0);

    Uint32 count = 0;
    const char* const* sdlExtensions = SDL_Vulkan_GetInstanceExtensions(&count);
    ASSERT_NE(sdlExtensions, nullptr) << SDL_GetError();
    std::vector<const char*> extensions(sdlExtensions, sdlExtensions + count);
    // The debug utils extension is needed for the messenger chained into the instance.
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    const char* layer = "VK_LAYER_KHRONOS_validation";

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = onMessage;

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Zelvora";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    // Chained through pNext, the messenger also reports during vkCreateInstance and
    // vkDestroyInstance.
    info.pNext = &messengerInfo;
    info.pApplicationInfo = &app;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &layer;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkInstance instance = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&info, nullptr, &instance), VK_SUCCESS);

    uint32_t version = 0;
    // Reports the loader's instance version, which must reach 1.3.
    vkEnumerateInstanceVersion(&version);
    EXPECT_GE(version, VK_API_VERSION_1_3);

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    EXPECT_TRUE(SDL_Vulkan_CreateSurface(window.sdlWindow, instance, nullptr, &surface)) << SDL_GetError();
    EXPECT_NE(surface, VK_NULL_HANDLE);

    uint32_t gpus = 0;
    vkEnumeratePhysicalDevices(instance, &gpus, nullptr);
    EXPECT_GT(gpus, 0u);

    // A surface must be destroyed before the instance that owns it.
    if (surface) SDL_Vulkan_DestroySurface(instance, surface, nullptr);
    vkDestroyInstance(instance, nullptr);
    EXPECT_EQ(validationErrors.load(), 0);
}

// Vulkan device: start-up, descriptor model, swapchain, frame cycle, capture,
// validation messages, statistics and shutdown. Resource creation, uploads and
// deferred destruction live in VulkanDeviceResources.cpp.
//
// [SECTION] Validation hook
// [SECTION] Construction
// [SECTION] Instance, GPU and logical device
// [SECTION] Descriptor sets, frame resources, samplers
// [SECTION] Swapchain
// [SECTION] Frame cycle and capture
// [SECTION] Queries
// [SECTION] Destruction

#include "engine/rhi/vulkan/VulkanDevice.h"

#include "engine/platform/Window.h"
#include "engine/rhi/vulkan/VulkanConvert.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_vulkan.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zlvr::rhi::vulkan {

// Errors counted by debugCallback. It is read by stats and by the destructor's closing log, and it
// is atomic because the callback may run on whichever thread made the failing Vulkan call; relaxed
// ordering is enough for a tally.
std::atomic<uint32_t> validationErrorCount{0};

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Every start-up failure ends here as a runtime_error of the form "what: detail", which stops the
// constructor.
[[noreturn]] void fail(const char* what, const std::string& detail) {
    throw std::runtime_error(fmt::format("{}: {}", what, detail));
}

// Two-call enumeration: the count first, then the entries, compared by exact name.
bool hasLayer(const char* name) {
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties& l : layers) {
        if (std::strcmp(l.layerName, name) == 0) return true;
    }
    return false;
}

// The same two-call pattern for instance extensions, with no layer given, so only the loader's and
// the implicit layers' extensions are seen.
bool hasInstanceExtension(const char* name) {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> exts(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, exts.data());
    for (const VkExtensionProperties& e : exts) {
        if (std::strcmp(e.extensionName, name) == 0) return true;
    }
    return false;
}

// Runs one shutdown step; a failing step is logged and the next one still runs.
template <typename Fn>
void guarded(const char* step, Fn&& fn) {
    // Any exception, typed or not, is logged and swallowed, so the destructor's later steps still
    // run and nothing escapes it.
    try {
        fn();
    } catch (const std::exception& e) {
        spdlog::error("Cierre de Vulkan ({}): {}", step, e.what());
    } catch (...) {
        spdlog::error("Cierre de Vulkan ({}): error desconocido", step);
    }
}

} // namespace

// [SECTION] Validation hook

VKAPI_ATTR VkBool32 VKAPI_CALL VulkanDevice::debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                           VkDebugUtilsMessageTypeFlagsEXT types,
                                                           const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    // A missing message or message text is logged as a placeholder instead of dereferencing null.
    const char* text = (data && data->pMessage) ? data->pMessage : "(sin mensaje)";
    // Two messages some drivers emit about their own interop types; they say
    // nothing about this program and must not count as its errors.
    const bool excluded = std::strstr(text, "VkMemoryWin32HandlePropertiesKHR") != nullptr ||
                          std::strstr(text, "D3D11_TEXTURE_KMT") != nullptr;
    // Only errors of the validation type that are not excluded are counted. Other errors are
    // logged as warnings under a system tag and do not count.
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        if (!excluded && (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT)) {
            validationErrorCount.fetch_add(1, std::memory_order_relaxed);
            spdlog::error("[Vulkan] {}", text);
        } else {
            spdlog::warn("[Vulkan/sistema] {}", text);
        }
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        spdlog::warn("[Vulkan] {}", text);
    }
    // VK_FALSE lets the call that caused the message go ahead.
    return VK_FALSE;
}

// [SECTION] Construction

VulkanDevice::VulkanDevice(const DeviceDesc& d, Window& w) : desc(d), window(w) {
    // The order matters: the allocator needs the logical device, the frame resources need the
    // allocator and the descriptor pool, and the samplers are written into the bindless set
    // created just before. The default texture and default buffer need all of these in place.
    initVulkan();

    VmaAllocatorCreateInfo info{};
    info.vulkanApiVersion = VK_API_VERSION_1_3;
    info.instance = instance;
    info.physicalDevice = physicalDevice;
    info.device = device;
    check(vmaCreateAllocator(&info, &allocator), "vmaCreateAllocator");

    createDescriptorSets();
    createFrameResources();
    createSamplers();
    // Negative window sizes are clamped to 0 before the unsigned cast; createSwapchain then clamps
    // again to the surface limits when the surface leaves the size open.
    createSwapchain(uint32_t(std::max(0, window.pixelWidth)), uint32_t(std::max(0, window.pixelHeight)));
    commandList = std::make_unique<VulkanCommandList>(*this);

    // A 1 x 1 opaque white texture that stays alive until shutdown.
    defaultTexture = createTexture(
        {.width = 1, .height = 1, .mipLevels = 1, .format = Format::RGBA8Unorm, .usage = TextureUsage::Sampled,
         .name = "Blanca por defecto"});
    const uint8_t white[4] = {255, 255, 255, 255};
    uploadTexture(defaultTexture, white);

    // A zero-filled storage buffer with its own bindless slot, so shaders reading it get zeros
    // instead of garbage. Flushing makes the zeroes visible to the GPU even if the memory is not
    // coherent.
    BufferRecord empty = allocateBuffer(kDefaultStorageBufferSize, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true);
    nameObject(VK_OBJECT_TYPE_BUFFER, uint64_t(empty.buffer), "Storage vacío");
    std::memset(empty.mapped, 0, kDefaultStorageBufferSize);
    vmaFlushAllocation(allocator, empty.allocation, 0, VK_WHOLE_SIZE);
    empty.bindlessSlot = int32_t(takeBufferSlot());
    writeBindlessBuffer(uint32_t(empty.bindlessSlot), empty.buffer);
    defaultStorageBuffer = buffers.allocate(empty);
}

// [SECTION] Instance, GPU and logical device

void VulkanDevice::initVulkan() {
    Uint32 sdlCount = 0;
    // SDL supplies the surface extensions for the current video driver; a null list means Vulkan
    // rendering to this window is impossible.
    const char* const* sdlExtensions = SDL_Vulkan_GetInstanceExtensions(&sdlCount);
    if (!sdlExtensions) fail("SDL_Vulkan_GetInstanceExtensions", SDL_GetError());
    std::vector<const char*> extensions(sdlExtensions, sdlExtensions + sdlCount);

    // If the loader does not answer, the version stays at 1.0 and the check below fails with that
    // version in the message.
    uint32_t loaderVersion = VK_API_VERSION_1_0;
    vkEnumerateInstanceVersion(&loaderVersion);
    if (loaderVersion < VK_API_VERSION_1_3) {
        fail("No se pudo crear la instancia de Vulkan",
             fmt::format("el cargador solo ofrece Vulkan {}.{}", VK_API_VERSION_MAJOR(loaderVersion),
                         VK_API_VERSION_MINOR(loaderVersion)));
    }

    std::vector<const char*> layers;
    // Debug utils are used only when validation is asked for and the loader offers the extension.
    // A missing validation layer only logs a warning and start-up continues without it.
    const bool debugUtils = desc.validation && hasInstanceExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (desc.validation) {
        if (hasLayer(kValidationLayer)) {
            layers.push_back(kValidationLayer);
        } else {
            spdlog::warn("Validación pedida pero la capa {} no está instalada", kValidationLayer);
        }
        if (debugUtils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = &VulkanDevice::debugCallback;

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Zelvora";
    app.applicationVersion = VK_MAKE_API_VERSION(0, 0, 2, 0);
    app.pEngineName = "ZLVR Engine";
    app.engineVersion = VK_MAKE_API_VERSION(0, 0, 2, 0);
    app.apiVersion = VK_API_VERSION_1_3;

    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledExtensionCount = uint32_t(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    instanceInfo.enabledLayerCount = uint32_t(layers.size());
    instanceInfo.ppEnabledLayerNames = layers.data();
    if (debugUtils) instanceInfo.pNext = &messengerInfo; // messages of instance creation itself
    if (VkResult r = vkCreateInstance(&instanceInfo, nullptr, &instance); r != VK_SUCCESS) {
        // The handle is reset so the destructor sees no instance and skips destroying it.
        instance = VK_NULL_HANDLE;
        fail("No se pudo crear la instancia de Vulkan", vkResultName(r));
    }
    if (debugUtils) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        // Once debug utils were requested, a messenger that cannot be created stops start-up.
        if (!create || create(instance, &messengerInfo, nullptr, &debugMessenger) != VK_SUCCESS) {
            fail("No se pudo crear la instancia de Vulkan", "sin mensajero de depuración");
        }
    }

    if (!SDL_Vulkan_CreateSurface(window.sdlWindow, instance, nullptr, &surface)) {
        fail("SDL_Vulkan_CreateSurface", SDL_GetError());
    }

    // GPU choice: Vulkan 1.3, presentation to our surface, the swapchain
    // extension and every feature the shaders need; discrete GPUs first.
    uint32_t gpuCount = 0;
    vkEnumeratePhysicalDevices(instance, &gpuCount, nullptr);
    std::vector<VkPhysicalDevice> gpus(gpuCount);
    vkEnumeratePhysicalDevices(instance, &gpuCount, gpus.data());
    std::string reasons;
    VkPhysicalDevice chosen = VK_NULL_HANDLE;
    uint32_t chosenFamily = 0;
    // Each GPU is checked in turn: API version, swapchain extension, a queue family that both
    // draws and presents to the surface, then the feature list. Every rejection appends "name:
    // reason" to reasons for the final error message.
    for (VkPhysicalDevice gpu : gpus) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(gpu, &props);
        auto reject = [&](const char* why) {
            reasons += fmt::format("{}{}: {}", reasons.empty() ? "" : "; ", props.deviceName, why);
        };
        if (props.apiVersion < VK_API_VERSION_1_3) { reject("no ofrece Vulkan 1.3"); continue; }

        uint32_t extCount = 0;
        vkEnumerateDeviceExtensionProperties(gpu, nullptr, &extCount, nullptr);
        std::vector<VkExtensionProperties> exts(extCount);
        vkEnumerateDeviceExtensionProperties(gpu, nullptr, &extCount, exts.data());
        const bool swapchainExt = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
            return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
        });
        if (!swapchainExt) { reject("sin VK_KHR_swapchain"); continue; }

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &familyCount, families.data());
        int32_t family = -1;
        // The first family that supports graphics and can present to this surface is taken.
        for (uint32_t i = 0; i < familyCount && family < 0; ++i) {
            VkBool32 present = VK_FALSE;
            vkGetPhysicalDeviceSurfaceSupportKHR(gpu, i, surface, &present);
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) family = int32_t(i);
        }
        if (family < 0) { reject("sin cola gráfica que presente en la ventana"); continue; }

        VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
        VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f12};
        vkGetPhysicalDeviceFeatures2(gpu, &f);
        // Must match the feature set enabled on the device below; a GPU that passes this check
        // gets exactly these features enabled.
        const bool features =
            f.features.depthClamp && f.features.fillModeNonSolid && f.features.samplerAnisotropy &&
            f.features.shaderSampledImageArrayDynamicIndexing && f.features.shaderStorageBufferArrayDynamicIndexing &&
            f12.descriptorIndexing && f12.shaderSampledImageArrayNonUniformIndexing &&
            f12.shaderStorageBufferArrayNonUniformIndexing &&
            f12.descriptorBindingSampledImageUpdateAfterBind && f12.descriptorBindingStorageBufferUpdateAfterBind &&
            f12.descriptorBindingPartiallyBound && f12.runtimeDescriptorArray && f13.dynamicRendering;
        if (!features) { reject("le faltan funciones requeridas"); continue; }

        const bool discrete = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
        // The first compatible GPU is taken, and a later one replaces it only if the later one is
        // discrete and the chosen one is not. For the order integrated, discrete A, discrete B, A
        // is chosen.
        if (chosen == VK_NULL_HANDLE || discrete) {
            VkPhysicalDeviceProperties chosenProps{};
            if (chosen != VK_NULL_HANDLE) vkGetPhysicalDeviceProperties(chosen, &chosenProps);
            if (chosen == VK_NULL_HANDLE || chosenProps.deviceType != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) {
                chosen = gpu;
                chosenFamily = uint32_t(family);
            }
        }
    }
    if (chosen == VK_NULL_HANDLE) {
        // With no GPUs at all the detail reads "ninguna GPU encontrada"; otherwise it lists every
        // rejection.
        fail("No hay una GPU compatible con Vulkan 1.3", reasons.empty() ? "ninguna GPU encontrada" : reasons);
    }
    physicalDevice = chosen;
    graphicsQueueFamily = chosenFamily;
    vkGetPhysicalDeviceProperties(physicalDevice, &physicalDeviceProperties);
    physicalDeviceName = physicalDeviceProperties.deviceName;

    // Enables exactly the features tested during GPU selection, so device creation does not fail
    // for lack of one of them.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
    f12.descriptorIndexing = VK_TRUE;
    f12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
    // The lit programs index the storage-buffer array with values that vary per pixel (light grid).
    f12.shaderStorageBufferArrayNonUniformIndexing = VK_TRUE;
    f12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
    f12.descriptorBindingStorageBufferUpdateAfterBind = VK_TRUE;
    f12.descriptorBindingPartiallyBound = VK_TRUE;
    f12.runtimeDescriptorArray = VK_TRUE;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f12};
    features.features.depthClamp = VK_TRUE;
    features.features.fillModeNonSolid = VK_TRUE;
    features.features.samplerAnisotropy = VK_TRUE;
    features.features.shaderSampledImageArrayDynamicIndexing = VK_TRUE;
    features.features.shaderStorageBufferArrayDynamicIndexing = VK_TRUE;

    // One queue of the chosen family does all drawing, uploads and presentation.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = graphicsQueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    const char* deviceExtensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &features};
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = deviceExtensions;
    if (VkResult r = vkCreateDevice(physicalDevice, &deviceInfo, nullptr, &device); r != VK_SUCCESS) {
        device = VK_NULL_HANDLE;
        fail("No se pudo crear el dispositivo Vulkan", vkResultName(r));
    }
    vkGetDeviceQueue(device, graphicsQueueFamily, 0, &graphicsQueue);
    // The device has been created at this point, so the destructor would still tear it down after
    // this failure.
    if (graphicsQueue == VK_NULL_HANDLE) fail("Sin cola gráfica", "vkGetDeviceQueue no devolvió ninguna cola");

    // The debug-utils functions are looked up only when the extension was enabled; otherwise they
    // stay null and naming and labels do nothing.
    if (debugUtils) {
        setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(instance, "vkSetDebugUtilsObjectNameEXT"));
        beginLabel = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(instance, "vkCmdBeginDebugUtilsLabelEXT"));
        endLabel = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(instance, "vkCmdEndDebugUtilsLabelEXT"));
        // Labels need both calls, so losing either disables both. cmdBeginLabel and cmdEndLabel
        // then stay paired.
        if (!beginLabel || !endLabel) beginLabel = nullptr, endLabel = nullptr;
    }

    const uint32_t v = physicalDeviceProperties.apiVersion;
    spdlog::info("GPU: {} (Vulkan {}.{}.{}, validación {})", physicalDeviceName, VK_API_VERSION_MAJOR(v),
                 VK_API_VERSION_MINOR(v), VK_API_VERSION_PATCH(v), desc.validation ? "activada" : "desactivada");
}

// [SECTION] Descriptor sets, frame resources, samplers

void VulkanDevice::createDescriptorSets() {
    // The bindless set: binding 0 holds the texture array, 1 the plain samplers, 2 the single
    // shadow-compare sampler and 3 the storage-buffer array. All bindings are visible to every
    // stage.
    const VkDescriptorSetLayoutBinding bindings[4] = {
        {0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kMaxBindlessTextures, VK_SHADER_STAGE_ALL, nullptr},
        {1, VK_DESCRIPTOR_TYPE_SAMPLER, kSamplerCount, VK_SHADER_STAGE_ALL, nullptr},
        {2, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_ALL, nullptr},
        {3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kMaxBindlessBuffers, VK_SHADER_STAGE_ALL, nullptr},
    };
    // Only the two large arrays may be updated while a command buffer that uses them is pending,
    // and may hold empty slots that shaders never read.
    const VkDescriptorBindingFlags bindless =
        VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT;
    const VkDescriptorBindingFlags flags[4] = {bindless, 0, 0, bindless};
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    flagsInfo.bindingCount = 4;
    flagsInfo.pBindingFlags = flags;
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, &flagsInfo};
    // Required because bindings in this layout carry update-after-bind; a pool with the matching
    // flag is created below.
    layoutInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    layoutInfo.bindingCount = 4;
    layoutInfo.pBindings = bindings;
    check(vkCreateDescriptorSetLayout(device, &layoutInfo, nullptr, &bindlessLayout), "crear layout bindless");

    const VkDescriptorSetLayoutBinding frameBinding{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_ALL,
                                                    nullptr};
    VkDescriptorSetLayoutCreateInfo frameInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    frameInfo.bindingCount = 1;
    frameInfo.pBindings = &frameBinding;
    check(vkCreateDescriptorSetLayout(device, &frameInfo, nullptr, &frameLayout), "crear layout de frame");

    // The sampler entry sizes the pool for four sampler descriptors, the three written to binding
    // 1 plus the shadow sampler in binding 2. Uniform buffers are sized by kFramesInFlight, one
    // per frame set.
    const VkDescriptorPoolSize sizes[4] = {
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kMaxBindlessTextures},
        {VK_DESCRIPTOR_TYPE_SAMPLER, 4},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kFramesInFlight},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kMaxBindlessBuffers},
    };
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    // Room for three sets in all: the single bindless set allocated here and the frame sets
    // allocated in createFrameResources.
    poolInfo.maxSets = 3;
    poolInfo.poolSizeCount = 4;
    poolInfo.pPoolSizes = sizes;
    check(vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool), "crear descriptor pool");

    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = descriptorPool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &bindlessLayout;
    check(vkAllocateDescriptorSets(device, &alloc, &bindlessSet), "reservar set bindless");
}

void VulkanDevice::createFrameResources() {
    // Each frame slot gets its own command pool, command buffer, fence, acquire semaphore and
    // uniform buffer with its descriptor set, so recording one slot never touches what the GPU may
    // still be reading in the other.
    for (FrameResources& f : frames) {
        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        poolInfo.queueFamilyIndex = graphicsQueueFamily;
        check(vkCreateCommandPool(device, &poolInfo, nullptr, &f.commandPool), "crear command pool");
        VkCommandBufferAllocateInfo cbInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        cbInfo.commandPool = f.commandPool;
        cbInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        cbInfo.commandBufferCount = 1;
        check(vkAllocateCommandBuffers(device, &cbInfo, &f.commandBuffer), "reservar command buffer");
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        // Created signalled, so the first beginFrame on each slot passes its fence wait at once.
        fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        check(vkCreateFence(device, &fenceInfo, nullptr, &f.fence), "crear fence");
        VkSemaphoreCreateInfo semInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        check(vkCreateSemaphore(device, &semInfo, nullptr, &f.imageAcquired), "crear semáforo");

        // Zeroed and flushed so shaders read zeros until the first setFrameConstants.
        f.uniform = allocateBuffer(kFrameConstantsSize, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
        std::memset(f.uniform.mapped, 0, kFrameConstantsSize);
        vmaFlushAllocation(allocator, f.uniform.allocation, 0, VK_WHOLE_SIZE);

        VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        alloc.descriptorPool = descriptorPool;
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &frameLayout;
        check(vkAllocateDescriptorSets(device, &alloc, &f.descriptorSet), "reservar set de frame");
        VkDescriptorBufferInfo bufferInfo{f.uniform.buffer, 0, kFrameConstantsSize};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = f.descriptorSet;
        write.dstBinding = 0;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        write.pBufferInfo = &bufferInfo;
        // The frame set always points at this slot's uniform buffer; only the buffer's contents
        // change from frame to frame.
        vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
    }

    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.queueFamilyIndex = graphicsQueueFamily;
    check(vkCreateCommandPool(device, &poolInfo, nullptr, &upload.commandPool), "crear upload pool");
    VkCommandBufferAllocateInfo cbInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cbInfo.commandPool = upload.commandPool;
    cbInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cbInfo.commandBufferCount = 1;
    check(vkAllocateCommandBuffers(device, &cbInfo, &upload.commandBuffer), "reservar upload command buffer");
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Unlike the frame fences, the upload fence starts unsignalled.
    check(vkCreateFence(device, &fenceInfo, nullptr, &upload.fence), "crear upload fence");
}

void VulkanDevice::createSamplers() {
    // Builds one sampler description. Anisotropy is capped at the smaller of the device limit and
    // 16, and is off (1.0) otherwise. A maxLod of 1000 leaves every mip level in reach.
    auto make = [&](VkFilter filter, VkSamplerMipmapMode mip, VkSamplerAddressMode address, bool anisotropy) {
        VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        info.magFilter = filter;
        info.minFilter = filter;
        info.mipmapMode = mip;
        info.addressModeU = info.addressModeV = info.addressModeW = address;
        info.anisotropyEnable = anisotropy ? VK_TRUE : VK_FALSE;
        info.maxAnisotropy = anisotropy ? std::min(physicalDeviceProperties.limits.maxSamplerAnisotropy, 16.0f) : 1.0f;
        info.minLod = 0.0f;
        info.maxLod = 1000.0f;
        return info;
    };
    // Binding-1 indices as shaders see them: 0 is linear, repeating and anisotropic; 1 is linear
    // and clamped; 2 is nearest and clamped.
    const VkSamplerCreateInfo infos[3] = {
        make(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_REPEAT, true),
        make(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, false),
        make(VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, false),
    };
    for (int i = 0; i < 3; ++i) check(vkCreateSampler(device, &infos[i], nullptr, &samplers[i]), "crear sampler");
    // The shadow sampler compares instead of filtering colours. maxLod 0 keeps it on mip 0, and
    // the opaque black border makes lookups outside the map compare against a depth of 0.
    VkSamplerCreateInfo shadow =
        make(VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER, false);
    shadow.compareEnable = VK_TRUE;
    shadow.compareOp = VK_COMPARE_OP_GREATER_OR_EQUAL;
    shadow.maxLod = 0.0f;
    shadow.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    check(vkCreateSampler(device, &shadow, nullptr, &samplers[3]), "crear sampler de sombras");

    VkDescriptorImageInfo images[4];
    // Sampler-only descriptors use just the sampler field; the view and layout are ignored.
    for (int i = 0; i < 4; ++i) images[i] = {samplers[i], VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    VkWriteDescriptorSet writes[2]{};
    writes[0] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    writes[0].dstSet = bindlessSet;
    writes[0].dstBinding = 1;
    writes[0].descriptorCount = 3;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
    writes[0].pImageInfo = images;
    // The second write reuses the first's set and type but targets binding 2 with the fourth
    // sampler alone.
    writes[1] = writes[0];
    writes[1].dstBinding = 2;
    writes[1].descriptorCount = 1;
    writes[1].pImageInfo = &images[3];
    vkUpdateDescriptorSets(device, 2, writes, 0, nullptr);
}

// [SECTION] Swapchain

void VulkanDevice::createSwapchain(uint32_t width, uint32_t height) {
    // Every swapchain creation reads the surface limits afresh, since they change when the window
    // is resized.
    VkSurfaceCapabilitiesKHR caps{};
    VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &caps);
    if (r != VK_SUCCESS) fail("No se pudo crear la swapchain", vkResultName(r));

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &formatCount, formats.data());
    if (formats.empty()) fail("No se pudo crear la swapchain", "la superficie no ofrece formatos");
    // The first surface format is kept unless an sRGB-encoded 8-bit format with the sRGB
    // non-linear colour space exists. B8G8R8A8 is preferred over R8G8B8A8, and found stops later
    // matches from overriding the first hit.
    VkSurfaceFormatKHR format = formats[0];
    bool found = false;
    for (VkFormat wanted : {VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB}) {
        for (const VkSurfaceFormatKHR& f : formats) {
            if (!found && f.format == wanted && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
                format = f;
                found = true;
            }
        }
    }

    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, &modeCount, modes.data());
    // FIFO is always available. Mailbox replaces it only when vsync is off and the surface offers
    // it; otherwise vsync-off still runs FIFO.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (!desc.vsync && std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end()) {
        mode = VK_PRESENT_MODE_MAILBOX_KHR;
    }

    // A current width of UINT32_MAX means the surface lets the swapchain choose its size. The
    // window's pixels are then clamped to the surface limits, so a 0 x 0 request becomes the
    // minimum extent.
    VkExtent2D extent = caps.currentExtent;
    if (extent.width == UINT32_MAX) {
        extent.width = std::clamp(width, caps.minImageExtent.width, caps.maxImageExtent.width);
        extent.height = std::clamp(height, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    // One image above the minimum, capped when the surface has a maximum. Minimum 2 and maximum 3
    // give 3; minimum 3 and maximum 3 also give 3; a maximum of 0 means no cap.
    uint32_t imageCount = caps.minImageCount + 1;
    if (caps.maxImageCount > 0) imageCount = std::min(imageCount, caps.maxImageCount);

    // Opaque is preferred. Otherwise the first supported mode in the listed order is taken, and if
    // none is supported opaque stays.
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if (!(caps.supportedCompositeAlpha & alpha)) {
        for (VkCompositeAlphaFlagBitsKHR a : {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                                             VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR}) {
            if (caps.supportedCompositeAlpha & a) {
                alpha = a;
                break;
            }
        }
    }

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = imageCount;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Transfer source is included so endFrame can copy the image out for a capture.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    // Handing over the previous swapchain lets presentation continue across the rebuild. The old
    // one and its images are released only after the new one exists.
    info.oldSwapchain = swapchain;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    r = vkCreateSwapchainKHR(device, &info, nullptr, &created);
    if (r != VK_SUCCESS) fail("No se pudo crear la swapchain", vkResultName(r));

    // Destroys the old swapchain, its views and its present semaphores now that the new one
    // exists; a creation failure above leaves the old one intact.
    destroySwapchainTextures();
    swapchain = created;
    swapchainImageFormat = format.format;
    swapchainExtent = extent;
    presentMode = mode;
    // No image is acquired yet, so swapchainTexture returns an empty handle until the next
    // acquire.
    imageIndex = UINT32_MAX;

    uint32_t count = 0;
    r = vkGetSwapchainImagesKHR(device, swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    if (r == VK_SUCCESS) r = vkGetSwapchainImagesKHR(device, swapchain, &count, images.data());
    if (r != VK_SUCCESS) fail("get_images", vkResultName(r));

    // Each image becomes a texture record, so passes address the swapchain like any other colour
    // attachment, plus its own present semaphore indexed by image index.
    for (VkImage image : images) {
        VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = format.format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        r = vkCreateImageView(device, &viewInfo, nullptr, &view);
        if (r != VK_SUCCESS) fail("get_image_views", vkResultName(r));

        TextureRecord t;
        t.image = image;
        t.view = view;
        t.desc = TextureDesc{.width = extent.width, .height = extent.height, .mipLevels = 1,
                             .format = fromVkFormat(format.format), .usage = TextureUsage::ColorAttachment};
        t.layout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The swapchain owns these images, so the record is marked unowned and shutdown destroys
        // only its view.
        t.owned = 0;
        swapchainTextures.push_back(textures.allocate(t));

        VkSemaphoreCreateInfo semInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore semaphore = VK_NULL_HANDLE;
        check(vkCreateSemaphore(device, &semInfo, nullptr, &semaphore), "crear semáforo de present");
        presentSemaphores.push_back(semaphore);
    }

    spdlog::info("Swapchain: {}x{}, {} imágenes, modo {}", extent.width, extent.height, count,
                 mode == VK_PRESENT_MODE_FIFO_KHR ? "FIFO (V-Sync)" : "sin V-Sync");
}

// Collects each view before its record is released, releases the handles, and then destroys the
// views, the present semaphores and the swapchain. The images themselves go with the swapchain.
void VulkanDevice::destroySwapchainTextures() {
    std::vector<VkImageView> views;
    for (Handle<TextureTag> h : swapchainTextures) {
        if (const TextureRecord* t = textures.get(h)) {
            views.push_back(t->view);
            textures.release(h);
        }
    }
    swapchainTextures.clear();
    for (VkImageView v : views) vkDestroyImageView(device, v, nullptr);
    for (VkSemaphore s : presentSemaphores) vkDestroySemaphore(device, s, nullptr);
    presentSemaphores.clear();
    if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

// [SECTION] Frame cycle and capture

CommandList* VulkanDevice::beginFrame() {
    // No frame while minimised or zero-sized; callers must skip recording when this returns null.
    if (window.minimised || window.pixelWidth <= 0 || window.pixelHeight <= 0) return nullptr;
    // Rebuilding only after the device is idle guarantees that nothing still uses the old
    // swapchain, its views or its semaphores.
    if (rebuildRequested) {
        vkDeviceWaitIdle(device);
        createSwapchain(uint32_t(window.pixelWidth), uint32_t(window.pixelHeight));
        rebuildRequested = false;
    }

    // The low bit of frameCounter alternates between frame slots 0 and 1, and endFrame's increment
    // flips it.
    FrameResources& f = frames[frameCounter & 1];
    const auto start = std::chrono::steady_clock::now();
    // Blocks until the GPU has finished the last submission that used this slot, after which its
    // command pool, uniform buffer and semaphore may be reused.
    check(vkWaitForFences(device, 1, &f.fence, VK_TRUE, UINT64_MAX), "vkWaitForFences");
    // Runs right after the wait, when the GPU has finished with this slot's earlier frame.
    runDeferredDestroys(false);

    const VkResult acquired =
        vkAcquireNextImageKHR(device, swapchain, UINT64_MAX, f.imageAcquired, VK_NULL_HANDLE, &imageIndex);
    // The reported CPU wait covers both the fence wait and the image acquire.
    lastCpuWaitMs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        1e6;
    // The frame is dropped without resetting the fence. The fence stays signalled, so the next
    // wait on this slot does not hang; the swapchain is rebuilt on the next call.
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR) {
        rebuildRequested = true;
        imageIndex = UINT32_MAX;
        return nullptr;
    }
    // A suboptimal image is still drawn and presented this frame; the rebuild happens on the next
    // beginFrame.
    if (acquired == VK_SUBOPTIMAL_KHR) {
        rebuildRequested = true;
    } else {
        check(acquired, "vkAcquireNextImageKHR");
    }

    // The fence is reset only after an image was acquired, so an early return above never leaves
    // an unsignalled fence with nothing submitted to signal it.
    check(vkResetFences(device, 1, &f.fence), "vkResetFences");
    check(vkResetCommandPool(device, f.commandPool, 0), "vkResetCommandPool");
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    check(vkBeginCommandBuffer(f.commandBuffer, &begin), "vkBeginCommandBuffer");
    // The shared command list is rebound to this slot's buffer and its pass state is cleared.
    commandList->reset(f.commandBuffer);
    frameOpen = true;
    return commandList.get();
}

void VulkanDevice::endFrame() {
    if (!frameOpen) return; // only after a beginFrame that returned a command list
    // The same slot beginFrame used, since frameCounter has not moved yet.
    FrameResources& f = frames[frameCounter & 1];
    VkCommandBuffer cmd = f.commandBuffer;

    BufferRecord readback;
    const Handle<TextureTag> target = swapchainTexture();
    if (TextureRecord* t = textures.get(target)) {
        if (captureCallback) {
            // Four bytes per pixel, computed in 64 bits; 1920 x 1080 gives 8,294,400 bytes. A
            // host-visible, persistently mapped buffer receives the copy.
            const uint64_t size = uint64_t(swapchainExtent.width) * swapchainExtent.height * 4;
            VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
            info.size = size;
            info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
            VmaAllocationCreateInfo alloc{};
            alloc.usage = VMA_MEMORY_USAGE_AUTO;
            alloc.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT | VMA_ALLOCATION_CREATE_MAPPED_BIT;
            VmaAllocationInfo allocInfo{};
            check(vmaCreateBuffer(allocator, &info, &alloc, &readback.buffer, &readback.allocation, &allocInfo),
                  "buffer de captura");
            readback.mapped = allocInfo.pMappedData;
            readback.size = size;
            // The copy needs the transfer-source layout; the transition after it moves the image
            // on to presentation either way.
            transitionImage(cmd, *t, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {swapchainExtent.width, swapchainExtent.height, 1};
            vkCmdCopyImageToBuffer(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &region);
        }
        transitionImage(cmd, *t, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
    // Cleared before the calls that may throw, so a failed submit does not let another endFrame
    // run on the same frame.
    frameOpen = false;
    check(vkEndCommandBuffer(cmd), "vkEndCommandBuffer");

    // haveImage is false when no image index is held; the frame is still submitted but neither
    // signals nor presents.
    const bool haveImage = imageIndex < presentSemaphores.size();
    // Only colour output waits for the acquired image; earlier stages of the frame may run before
    // it is ready.
    VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &f.imageAcquired;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    submit.signalSemaphoreCount = haveImage ? 1 : 0;
    submit.pSignalSemaphores = haveImage ? &presentSemaphores[imageIndex] : nullptr;
    // The slot's fence signals when this submission finishes, which is what the next beginFrame on
    // this slot waits for.
    check(vkQueueSubmit(graphicsQueue, 1, &submit, f.fence), "vkQueueSubmit");

    if (haveImage) {
        VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &presentSemaphores[imageIndex];
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain;
        present.pImageIndices = &imageIndex;
        const VkResult presented = vkQueuePresentKHR(graphicsQueue, &present);
        // Both results only schedule a rebuild for the next beginFrame; any other failure throws.
        if (presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR) {
            rebuildRequested = true;
        } else {
            check(presented, "vkQueuePresentKHR");
        }
    }

    // Capturing stalls the CPU until this frame has finished on the GPU. The buffer is destroyed
    // on both the normal and the error path.
    if (readback.buffer != VK_NULL_HANDLE) {
        std::vector<uint8_t> pixels;
        try {
            check(vkWaitForFences(device, 1, &f.fence, VK_TRUE, UINT64_MAX), "esperar captura");
            vmaInvalidateAllocation(allocator, readback.allocation, 0, VK_WHOLE_SIZE);
            const auto* src = static_cast<const uint8_t*>(readback.mapped);
            pixels.assign(src, src + readback.size);
        } catch (...) {
            vmaDestroyBuffer(allocator, readback.buffer, readback.allocation);
            throw;
        }
        vmaDestroyBuffer(allocator, readback.buffer, readback.allocation);
        // For BGRA swapchains blue and red are swapped, so the callback always receives RGBA.
        // Alpha is forced to 255. Bytes 10, 20, 30, 0 become 30, 20, 10, 255.
        const bool bgra =
            swapchainImageFormat == VK_FORMAT_B8G8R8A8_SRGB || swapchainImageFormat == VK_FORMAT_B8G8R8A8_UNORM;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            if (bgra) std::swap(pixels[i], pixels[i + 2]);
            pixels[i + 3] = 255;
        }
        // The callback is moved out and cleared before it runs, so each request yields one capture
        // and the callback may safely register another.
        CaptureCallback callback = std::move(captureCallback);
        captureCallback = nullptr;
        callback(swapchainExtent.width, swapchainExtent.height, std::move(pixels));
    }

    // Taken before the increment so stats report the frame just submitted.
    lastDrawCalls = commandList->drawCount;
    ++frameCounter;
}

// Writes this slot's uniform buffer, whose last GPU use beginFrame has already waited for when
// this runs inside a frame. Input longer than kFrameConstantsSize is cut to that size, and empty
// input does nothing. Only the written bytes are flushed.
void VulkanDevice::setFrameConstants(std::span<const uint8_t> bytes) {
    BufferRecord& u = frames[frameCounter & 1].uniform;
    const size_t n = std::min<size_t>(bytes.size(), kFrameConstantsSize);
    if (n == 0) return;
    std::memcpy(u.mapped, bytes.data(), n);
    vmaFlushAllocation(allocator, u.allocation, 0, n);
}

void VulkanDevice::setCaptureCallback(CaptureCallback callback) { captureCallback = std::move(callback); }

// Set 0 is the bindless set and set 1 the current slot's frame set. Every pipeline layout used
// with this call must place them in that order.
void VulkanDevice::bindDescriptorSets(VkCommandBuffer cmd, VkPipelineLayout layout) {
    const VkDescriptorSet sets[2] = {bindlessSet, frames[frameCounter & 1].descriptorSet};
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 2, sets, 0, nullptr);
}

void VulkanDevice::cmdBeginLabel(VkCommandBuffer cmd, const char* name) {
    // Without the debug-utils label functions or without a name the call does nothing.
    if (!beginLabel || !name) return;
    VkDebugUtilsLabelEXT label{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
    label.pLabelName = name;
    beginLabel(cmd, &label);
}

void VulkanDevice::cmdEndLabel(VkCommandBuffer cmd) {
    if (endLabel) endLabel(cmd);
}

// [SECTION] Queries

Handle<TextureTag> VulkanDevice::swapchainTexture() {
    // Empty while no image is acquired, for example after a rebuild or an out-of-date acquire.
    return imageIndex < swapchainTextures.size() ? swapchainTextures[imageIndex] : Handle<TextureTag>();
}

Format VulkanDevice::swapchainFormat() { return fromVkFormat(swapchainImageFormat); }

void VulkanDevice::waitIdle() {
    if (device != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
}

// Frame and draw counts come from the last endFrame, the wait time from the last beginFrame, and
// the error count from the validation hook.
DeviceStats VulkanDevice::stats() {
    DeviceStats s;
    s.frameCount = frameCounter;
    s.drawCalls = lastDrawCalls;
    if (allocator) {
        VmaBudget budgets[VK_MAX_MEMORY_HEAPS]{};
        vmaGetHeapBudgets(allocator, budgets);
        const VkPhysicalDeviceMemoryProperties* memory = nullptr;
        vmaGetMemoryProperties(allocator, &memory);
        // Sums the bytes allocated through the allocator on every memory heap.
        for (uint32_t i = 0; memory && i < memory->memoryHeapCount; ++i) {
            s.gpuMemoryBytes += budgets[i].statistics.allocationBytes;
        }
    }
    s.validationErrors = validationErrorCount.load(std::memory_order_relaxed);
    s.cpuWaitMs = lastCpuWaitMs;
    return s;
}

// [SECTION] Destruction

VulkanDevice::~VulkanDevice() {
    // Nothing may be destroyed while the GPU could still use it, so teardown starts by waiting for
    // idle.
    guarded("esperar GPU", [&] {
        if (device != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
    });
    // The list only refers to command buffers owned by the frame pools destroyed further down.
    commandList.reset();
    // The force flag asks for every pending destruction to run now, since the GPU is idle.
    guarded("destrucciones pendientes", [&] { runDeferredDestroys(true); });
    // The defaults are destroyed through the normal path and flushed at once, so they are not
    // counted as leaks below.
    guarded("textura por defecto", [&] {
        if (textures.get(defaultTexture)) {
            destroyTexture(defaultTexture);
            runDeferredDestroys(true);
        }
    });
    guarded("buffer por defecto", [&] {
        if (buffers.get(defaultStorageBuffer)) {
            destroyBuffer(defaultStorageBuffer);
            runDeferredDestroys(true);
        }
    });
    // Swapchain records are released here so they are not counted as leaks either.
    guarded("swapchain", [&] { destroySwapchainTextures(); });

    // Whatever is still live at this point was never destroyed by its user; it is counted once and
    // then freed directly.
    const uint64_t leaked = pipelines.liveCount + shaders.liveCount + textures.liveCount + buffers.liveCount;
    if (leaked > 0) spdlog::warn("RHI: {} recursos GPU sin destruir al cerrar (se liberan ahora)", leaked);
    // Frees the left-over records straight from their tables, buffers and textures through the
    // allocator, without going through the deferred queue.
    guarded("recursos olvidados", [&] {
        buffers.forEachAlive([&](Handle<BufferTag>, BufferRecord& b) {
            vmaDestroyBuffer(allocator, b.buffer, b.allocation);
        });
        textures.forEachAlive([&](Handle<TextureTag>, TextureRecord& t) {
            vkDestroyImageView(device, t.view, nullptr);
            // Only owned images are freed; swapchain images belong to the swapchain.
            if (t.owned) vmaDestroyImage(allocator, t.image, t.allocation);
        });
        shaders.forEachAlive([&](Handle<ShaderTag>, ShaderRecord& s) { vkDestroyShaderModule(device, s.module, nullptr); });
        pipelines.forEachAlive([&](Handle<PipelineTag>, PipelineRecord& p) {
            vkDestroyPipeline(device, p.pipeline, nullptr);
            vkDestroyPipelineLayout(device, p.pipelineLayout, nullptr);
        });
    });

    // Device-level objects go in dependency order: samplers, frame and upload objects, then
    // descriptor pool and layouts, then the allocator, and the device last, since everything
    // before it belongs to the device.
    guarded("objetos del dispositivo", [&] {
        if (device == VK_NULL_HANDLE) return;
        for (VkSampler s : samplers) vkDestroySampler(device, s, nullptr);
        for (FrameResources& f : frames) {
            if (f.uniform.buffer) vmaDestroyBuffer(allocator, f.uniform.buffer, f.uniform.allocation);
            vkDestroySemaphore(device, f.imageAcquired, nullptr);
            vkDestroyFence(device, f.fence, nullptr);
            vkDestroyCommandPool(device, f.commandPool, nullptr);
        }
        vkDestroyFence(device, upload.fence, nullptr);
        vkDestroyCommandPool(device, upload.commandPool, nullptr);
        vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        vkDestroyDescriptorSetLayout(device, bindlessLayout, nullptr);
        vkDestroyDescriptorSetLayout(device, frameLayout, nullptr);
        // The allocator must go before the device it was created on.
        if (allocator) vmaDestroyAllocator(allocator);
        allocator = nullptr;
        vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
    });
    // The surface and the messenger belong to the instance, so both are destroyed before it.
    guarded("instancia", [&] {
        if (instance == VK_NULL_HANDLE) return;
        if (surface != VK_NULL_HANDLE) SDL_Vulkan_DestroySurface(instance, surface, nullptr);
        if (debugMessenger != VK_NULL_HANDLE) {
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroy) destroy(instance, debugMessenger, nullptr);
        }
        vkDestroyInstance(instance, nullptr);
        instance = VK_NULL_HANDLE;
    });
    spdlog::info("Vulkan cerrado. Errores de validación totales: {}", validationErrorCount.load());
}

} // namespace zlvr::rhi::vulkan

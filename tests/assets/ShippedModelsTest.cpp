// The models shipped in assets/ load with the game's own loaders and have the
// shape the character library and the self-test rely on. The files are made by
// scripts/make_models.py; a change there that breaks a character shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "buildings/PieceCatalog.h"
#include "engine/render/SkinnedModel.h"
#include "engine/render/StaticModel.h"

namespace fs = std::filesystem;
using namespace zlvr;

namespace {

// The source tree's assets. __FILE__ is relative to the build folder when the
// build runs from there, and the test scratch folder lies in that build folder.
fs::path assetsDir() {
    fs::path file(__FILE__);
    if (file.is_relative()) file = fs::path(ZLVR_TEST_TMP).parent_path() / file;
    return file.parent_path().parent_path().parent_path() / "assets";
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool contains(const std::string& name, const char* word) {
    return lower(name).find(word) != std::string::npos;
}

struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
};

// Every vertex skinned with the pose's matrices, optionally only one material.
Box skinnedBox(const SkinnedModel& m, const std::vector<glm::mat4>& pose, int material = -1) {
    Box b;
    for (const SkinnedVertex& v : m.vertices) {
        if (material >= 0 && v.materialIndex != static_cast<uint32_t>(material)) continue;
        glm::vec4 p(0.0f);
        for (int k = 0; k < 4; ++k) p += v.weights[k] * (pose[v.joints[k]] * glm::vec4(v.position, 1.0f));
        b.lo = glm::min(b.lo, glm::vec3(p));
        b.hi = glm::max(b.hi, glm::vec3(p));
    }
    return b;
}

int materialIndex(const SkinnedModel& m, const std::string& name) {
    for (size_t i = 0; i < m.materials.size(); ++i)
        if (m.materials[i].name == name) return static_cast<int>(i);
    return -1;
}

// The material the character library tints as the shirt: the largest one not
// already skin or hair and not named as something that keeps its colour.
int shirtMaterial(const SkinnedModel& m) {
    std::vector<size_t> counts(m.materials.size(), 0);
    for (const SkinnedVertex& v : m.vertices) ++counts[v.materialIndex];
    int best = -1;
    for (size_t i = 0; i < m.materials.size(); ++i) {
        const std::string& n = m.materials[i].name;
        if (contains(n, "skin") || contains(n, "hair") || contains(n, "eyebrow") || contains(n, "moustache") ||
            contains(n, "beard"))
            continue;
        if (contains(n, "eye") || contains(n, "gold") || contains(n, "black") || contains(n, "white") ||
            contains(n, "vest"))
            continue;
        if (best < 0 || counts[i] > counts[static_cast<size_t>(best)]) best = static_cast<int>(i);
    }
    return best;
}

// The lowest point of each foot (vertices wholly on a bone named "Foot...")
// under the pose, by bone index.
std::map<uint16_t, float> soleHeights(const SkinnedModel& m, const std::vector<glm::mat4>& pose) {
    std::map<uint16_t, float> soles;
    for (const SkinnedVertex& v : m.vertices) {
        if (v.weights[0] < 0.99f || m.bones[v.joints[0]].name.rfind("Foot", 0) != 0) continue;
        const float y = (pose[v.joints[0]] * glm::vec4(v.position, 1.0f)).y;
        auto [it, added] = soles.emplace(v.joints[0], y);
        if (!added) it->second = std::min(it->second, y);
    }
    return soles;
}

// Frame times as the character library bakes them: 30 a second, both ends.
std::vector<float> frameTimes(float duration) {
    std::vector<float> times;
    const int frames = static_cast<int>(std::ceil(duration * 30.0f));
    for (int f = 0; f <= frames; ++f) times.push_back(std::min(duration, static_cast<float>(f) / 30.0f));
    return times;
}

struct CharacterCase {
    const char* file;
    bool woman, worker, chef;
};

const std::array<CharacterCase, 4> kCharacters = {{
    {"Chef.glb", false, false, true},
    {"Trabajador.glb", false, true, false},
    {"Visitante_Hombre.glb", false, false, false},
    {"Visitante_Mujer.glb", true, false, false},
}};

} // namespace

TEST(ShippedModels, CharactersLoadWithHeadBoneClipsAndTintedMaterials) {
    for (const CharacterCase& c : kCharacters) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto loaded = loadSkinnedModel(assetsDir() / "characters" / c.file, &error);
        ASSERT_TRUE(loaded.has_value()) << error;
        const SkinnedModel& m = *loaded;

        // The library classifies by file name.
        EXPECT_EQ(contains(m.name, "mujer") || contains(m.name, "female"), c.woman);
        EXPECT_EQ(contains(m.name, "trabajador") || contains(m.name, "worker"), c.worker);
        EXPECT_EQ(contains(m.name, "chef"), c.chef);

        // The first bone whose name holds "head" is the real head.
        auto head = std::find_if(m.bones.begin(), m.bones.end(),
                                 [](const ModelBone& b) { return contains(b.name, "head"); });
        ASSERT_NE(head, m.bones.end());
        EXPECT_EQ(head->name, "Head");
        EXPECT_LT(m.bones.size(), 64u);

        for (const char* clip : {"Idle", "Walk", "Run", "Wave", "Interact", "Idle_Neutral", "SitDown"}) {
            const int32_t i = m.findClip(clip);
            ASSERT_GE(i, 0) << clip;
            EXPECT_GT(m.clips[static_cast<size_t>(i)].duration, 0.5f) << clip;
        }

        EXPECT_GE(materialIndex(m, "Skin"), 0);
        EXPECT_GE(materialIndex(m, "Hair"), 0);
        // Guests and chefs get their shirt tinted, so "Shirt" must be the one
        // the library picks; workers' clothes are never tinted.
        if (!c.worker) {
            ASSERT_GE(shirtMaterial(m), 0);
            const SkinnedModelMaterial& shirt = m.materials[static_cast<size_t>(shirtMaterial(m))];
            EXPECT_EQ(shirt.name, "Shirt");
            // The tint turns the hue about the grey axis and keeps the
            // distance from it: a shirt near grey or white looks the same
            // whatever the turn, so every vendor would wear one colour.
            const glm::vec3 grey((shirt.color.r + shirt.color.g + shirt.color.b) / 3.0f);
            EXPECT_GT(glm::length(shirt.color - grey), 0.2f);
        }
        for (const SkinnedVertex& v : m.vertices) {
            for (int k = 0; k < 4; ++k) ASSERT_LT(v.joints[k], m.bones.size());
        }
    }
}

TEST(ShippedModels, CharactersStandOnTheGroundAndSitAtSeatHeight) {
    for (const CharacterCase& c : kCharacters) {
        SCOPED_TRACE(c.file);
        auto loaded = loadSkinnedModel(assetsDir() / "characters" / c.file);
        ASSERT_TRUE(loaded.has_value());
        const SkinnedModel& m = *loaded;

        // Made at the size the library normalises to, so its scale stays near 1.
        const Box idle = skinnedBox(m, evaluatePose(m, m.findClip("Idle"), 0.0f));
        EXPECT_NEAR(idle.lo.y, 0.0f, 0.01f);
        EXPECT_GT(idle.hi.y, 1.55f);
        EXPECT_LT(idle.hi.y, 1.75f);
        EXPECT_LT(std::abs(idle.lo.x + idle.hi.x), 0.05f);

        // Walking and running never sink a foot into the ground nor lift both.
        for (const char* clip : {"Walk", "Run"}) {
            const int32_t i = m.findClip(clip);
            const float d = m.clips[static_cast<size_t>(i)].duration;
            for (int f = 0; f < 8; ++f) {
                const Box b = skinnedBox(m, evaluatePose(m, i, d * static_cast<float>(f) / 8.0f));
                EXPECT_GT(b.lo.y, -0.04f) << clip << " frame " << f;
                EXPECT_LT(b.lo.y, 0.12f) << clip << " frame " << f;
            }
        }

        // Riders are drawn with the middle of "SitDown", the model's origin
        // 0.42 m below the seat: the body must rest there with the feet down.
        const int32_t sit = m.findClip("SitDown");
        const std::vector<glm::mat4> seated = evaluatePose(m, sit, m.clips[static_cast<size_t>(sit)].duration * 0.5f);
        const Box seatedAll = skinnedBox(m, seated);
        EXPECT_NEAR(seatedAll.lo.y, 0.0f, 0.08f);  // feet on the floor of the car
        EXPECT_LT(seatedAll.hi.y, 1.4f);  // a chef's hat included
        // Thighs point forward: the legs reach well in front of the body.
        EXPECT_GT(seatedAll.hi.z, 0.45f);
        float thighUnderside = 1e9f;
        for (const SkinnedVertex& v : m.vertices) {
            const std::string& bone = m.bones[v.joints[0]].name;
            if (v.weights[0] < 0.99f || bone.rfind("UpperLeg", 0) != 0) continue;
            thighUnderside = std::min(thighUnderside, glm::vec3(seated[v.joints[0]] * glm::vec4(v.position, 1.0f)).y);
        }
        EXPECT_NEAR(thighUnderside, 0.42f, 0.04f);
    }
}

TEST(ShippedModels, EveryClipKeepsTheSolesOnTheGround) {
    constexpr float kAny = 1e9f;
    // How high the feet may be: standing clips keep both down, walking at
    // least one, running has a flight phase, and sitting down keeps them on
    // the floor while the seated pose lifts them a little onto the car's.
    struct ClipFeet {
        const char* clip;
        float eachFootAtMost, oneFootAtMost;
    };
    const ClipFeet clips[] = {
        {"Idle", 0.01f, 0.01f},        {"Wave", 0.01f, 0.01f}, {"Interact", 0.01f, 0.01f},
        {"Idle_Neutral", 0.01f, 0.01f}, {"Walk", kAny, 0.03f},  {"Run", kAny, kAny},
        {"SitDown", 0.03f, 0.03f},
    };
    for (const CharacterCase& c : kCharacters) {
        SCOPED_TRACE(c.file);
        auto loaded = loadSkinnedModel(assetsDir() / "characters" / c.file);
        ASSERT_TRUE(loaded.has_value());
        const SkinnedModel& m = *loaded;
        for (const ClipFeet& expect : clips) {
            SCOPED_TRACE(expect.clip);
            const int32_t i = m.findClip(expect.clip);
            ASSERT_GE(i, 0);
            // The worst frame of each kind, so that a fault reports once.
            float deepest = kAny, deepestAt = 0.0f;
            float highestFoot = -kAny, highestFootAt = 0.0f;
            float highestLowerFoot = -kAny, highestLowerFootAt = 0.0f;
            for (const float t : frameTimes(m.clips[static_cast<size_t>(i)].duration)) {
                const std::vector<glm::mat4> pose = evaluatePose(m, i, t);
                // Nothing goes into the ground, feet or otherwise.
                const float bottom = skinnedBox(m, pose).lo.y;
                if (bottom < deepest) std::tie(deepest, deepestAt) = std::pair(bottom, t);
                const std::map<uint16_t, float> soles = soleHeights(m, pose);
                ASSERT_EQ(soles.size(), 2u);
                const float a = soles.begin()->second, b = soles.rbegin()->second;
                if (std::max(a, b) > highestFoot) std::tie(highestFoot, highestFootAt) = std::pair(std::max(a, b), t);
                if (std::min(a, b) > highestLowerFoot)
                    std::tie(highestLowerFoot, highestLowerFootAt) = std::pair(std::min(a, b), t);
            }
            EXPECT_GT(deepest, -0.01f) << "at " << deepestAt << " s";
            EXPECT_LT(highestFoot, expect.eachFootAtMost) << "at " << highestFootAt << " s";
            EXPECT_LT(highestLowerFoot, expect.oneFootAtMost) << "at " << highestLowerFootAt << " s";
        }
    }
}

// Seated riders sit with the soles' level 0.42 m under the seat. A skirt that
// only follows the hips hangs through the seat while the thighs, turned
// forward, come out through its front.
TEST(ShippedModels, SkirtLiesOnTheLapWhenSeated) {
    auto loaded = loadSkinnedModel(assetsDir() / "characters" / "Visitante_Mujer.glb");
    ASSERT_TRUE(loaded.has_value());
    const SkinnedModel& m = *loaded;
    const int skirt = materialIndex(m, "Skirt");
    ASSERT_GE(skirt, 0);
    const int32_t sit = m.findClip("SitDown");
    const std::vector<glm::mat4> seated = evaluatePose(m, sit, m.clips[static_cast<size_t>(sit)].duration * 0.5f);
    const Box b = skinnedBox(m, seated, skirt);
    EXPECT_GT(b.lo.y, 0.42f - 0.01f);  // on the seat, not through it
    EXPECT_GT(b.hi.z, 0.25f);          // the hem out along the thighs

    // Standing, it still hangs from the waist to mid-thigh.
    const Box standing = skinnedBox(m, evaluatePose(m, m.findClip("Idle"), 0.0f), skirt);
    EXPECT_LT(standing.lo.y, 0.6f);
    EXPECT_GT(standing.hi.y, 0.85f);
}

TEST(ShippedModels, BalloonIsACatalogueModel) {
    std::string error;
    auto balloon = loadStaticModel(assetsDir() / "models" / "globo_aerostatico.glb", &error);
    ASSERT_TRUE(balloon.has_value()) << error;
    const glm::vec3 size = balloon->boundsMax - balloon->boundsMin;
    EXPECT_GT(size.y, 8.0f);
    EXPECT_LT(size.y, 16.0f);
    EXPECT_LT(std::max(size.x, size.z), 10.0f);

    std::vector<std::string> errors;
    const buildings::PieceCatalog catalog = buildings::loadPieceCatalog(assetsDir() / "models", &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto found = std::find_if(catalog.pieces.begin(), catalog.pieces.end(), [](const buildings::PieceInfo& p) {
        return p.modelFile == "globo_aerostatico.glb";
    });
    ASSERT_NE(found, catalog.pieces.end());
    EXPECT_EQ(found->name, "Globo aerostatico");
    EXPECT_GE(found->id, 50u);
}

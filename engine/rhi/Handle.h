#pragma once
// Generational handle of a GPU object (or of any pooled object, such as the
// renderer's meshes), passed and stored by value.
//
// Bits 0-31 hold the index of the object's slot in its pool, bits 32-63 the
// slot's generation when the object was created. Generation 0 is the null
// handle (a default-constructed handle is null). A pool hands a new slot
// generation 1 and raises it on every reuse, wrapping from 4294967295 to 1,
// never to 0. An object that is gone leaves its handles stale: every
// operation that takes a handle checks it and quietly ignores stale ones.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zlvr {

template <typename Tag>
struct Handle {
    uint64_t value = 0;

    constexpr Handle() = default;
    constexpr explicit Handle(uint64_t raw) : value(raw) {}

    static constexpr Handle make(uint32_t index, uint32_t generation) {
        return Handle((uint64_t(generation) << 32) | uint64_t(index));
    }

    constexpr uint32_t index() const { return uint32_t(value & 0xFFFFFFFFull); }
    constexpr uint32_t generation() const { return uint32_t(value >> 32); }
    constexpr bool isNull() const { return generation() == 0; }
    constexpr explicit operator bool() const { return !isNull(); }

    constexpr bool operator==(const Handle&) const = default;
};

// The generation that follows `generation` on reuse of a slot: 0 is never issued.
constexpr uint32_t nextGeneration(uint32_t generation) {
    return generation == 0xFFFFFFFFu ? 1u : generation + 1u;
}

} // namespace zlvr

template <typename Tag>
struct std::hash<zlvr::Handle<Tag>> {
    size_t operator()(const zlvr::Handle<Tag>& h) const noexcept { return std::hash<uint64_t>()(h.value); }
};

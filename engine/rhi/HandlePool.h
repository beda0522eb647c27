#pragma once
// Generational pool behind Handle<Tag>: a vector of slots, each with its
// record, an alive flag and a generation, plus a stack of free slot indices.
//
// The slot released last is reused first. `get` is the one handle check of the
// program: null when the generation is 0, the index lies outside the pool, the
// slot's generation differs or the slot is not alive. Releasing a slot resets
// its record to a default one, so whatever the record owns is freed at once.
// Not thread-safe; pools never shrink.

#include "engine/rhi/Handle.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zlvr {

template <typename Tag, typename Record>
class HandlePool {
public:
    struct Slot {
        Record record{};
        bool alive = false;
        uint32_t generation = 0;
    };

    Handle<Tag> allocate(Record record) {
        uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
        }
        Slot& slot = slots[index];
        slot.generation = nextGeneration(slot.generation);
        slot.record = std::move(record);
        slot.alive = true;
        ++liveCount;
        return Handle<Tag>::make(index, slot.generation);
    }

    Record* get(Handle<Tag> handle) {
        if (handle.generation() == 0 || handle.index() >= slots.size()) return nullptr;
        Slot& slot = slots[handle.index()];
        if (!slot.alive || slot.generation != handle.generation()) return nullptr;
        return &slot.record;
    }
    const Record* get(Handle<Tag> handle) const { return const_cast<HandlePool*>(this)->get(handle); }

    bool release(Handle<Tag> handle) {
        if (!get(handle)) return false;
        Slot& slot = slots[handle.index()];
        slot.alive = false;
        slot.record = Record{};
        freeList.push_back(handle.index());
        --liveCount;
        return true;
    }

    // Calls fn(handle, record) for every alive slot, in slot order.
    template <typename Fn>
    void forEachAlive(Fn&& fn) {
        for (uint32_t i = 0; i < slots.size(); ++i) {
            if (slots[i].alive) fn(Handle<Tag>::make(i, slots[i].generation), slots[i].record);
        }
    }

    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
    uint64_t liveCount = 0;
};

} // namespace zlvr

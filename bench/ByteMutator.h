#pragma once
// The byte mutations the fuzzers share: bit flips, random bytes, cuts,
// insertions, values on the readers' limits, moved runs and erased runs, plus
// an optional set of bytes a reader looks for. The same seed gives the same
// mutations.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

namespace zlvr::bench {

class ByteMutator {
public:
    // `interesting` and `special` must outlive the mutator; `special` may be empty.
    ByteMutator(uint64_t seed, std::span<const uint64_t> interesting, std::span<const uint8_t> special = {})
        : rng(seed), interestingValues(interesting), specialBytes(special) {}

    size_t below(size_t n) { return n == 0 ? 0 : size_t(rng() % n); }
    uint64_t interesting() { return interestingValues[below(interestingValues.size())]; }

    // One to four mutations of `b`.
    void mutate(std::vector<uint8_t>& b) {
        const int steps = 1 + int(below(4));
        for (int s = 0; s < steps; ++s) {
            const size_t kind = below(specialBytes.empty() ? 7 : 8);
            switch (kind) {
            case 0: if (!b.empty()) b[below(b.size())] ^= uint8_t(1u << below(8)); break;
            case 1: if (!b.empty()) b[below(b.size())] = uint8_t(rng()); break;
            case 2: if (!b.empty()) b.resize(below(b.size())); break;
            case 3: b.insert(b.begin() + long(below(b.size() + 1)), size_t(1 + below(16)), uint8_t(rng())); break;
            case 4:
                if (b.size() >= 8) {
                    const uint64_t v = interesting();
                    const size_t width = size_t(1) << below(4);
                    const size_t at = below(b.size() - width + 1);
                    std::memcpy(b.data() + at, &v, width);
                }
                break;
            case 5:
                if (b.size() > 2) {
                    const size_t from = below(b.size()), to = below(b.size());
                    const size_t len = std::min({size_t(1 + below(64)), b.size() - from, b.size() - to});
                    std::memmove(b.data() + to, b.data() + from, len);
                }
                break;
            default:
                if (kind == 6 && !specialBytes.empty()) {
                    if (!b.empty()) b[below(b.size())] = specialBytes[below(specialBytes.size())];
                } else if (!b.empty()) {
                    const size_t at = below(b.size());
                    const size_t len = std::min(size_t(1 + below(32)), b.size() - at);
                    b.erase(b.begin() + long(at), b.begin() + long(at + len));
                }
                break;
            }
        }
    }

private:
    std::mt19937_64 rng;
    std::span<const uint64_t> interestingValues;
    std::span<const uint8_t> specialBytes;
};

} // namespace zlvr::bench

#pragma once
// Bounds-checked little-endian reading of park-file sections, and the matching
// append helpers for their writers.
//
// A ByteReader looks at a byte range it does not own (one chunk's payload);
// the bytes must outlive it. Every read checks the bytes left before it
// touches them and throws std::runtime_error on failure:
//   - "Datos incompletos" when the range ends before the value does;
//   - "Datos dañados: array demasiado grande" when a string is longer than
//     kMaxStringBytes or an array has more than kMaxArrayCount elements.
// Length checks come before any allocation, so a damaged count never reserves
// memory the payload could not fill. After a failure the reader is not used
// again. Writers append little-endian values to a std::vector<uint8_t>.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zlvr {

static_assert(std::endian::native == std::endian::little,
              "park files are little-endian and copied as stored");

inline constexpr const char* kIncompleteDataMessage = "Datos incompletos";
inline constexpr const char* kArrayTooLargeMessage = "Datos dañados: array demasiado grande";

struct ByteReader {
    static constexpr uint64_t kMaxStringBytes = uint64_t(1) << 20;
    static constexpr uint64_t kMaxArrayCount = uint64_t(1) << 28;

    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;

    ByteReader() = default;
    ByteReader(const uint8_t* bytes, uint64_t count) : data(bytes), size(count) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : data(bytes.data()), size(bytes.size()) {}

    // Bytes not read yet; a section reader uses it for optional trailing blocks.
    uint64_t remaining() const { return position < size ? size - position : 0; }
    bool hasMore() const { return position < size; }

    // How many records of `recordBytes` each the rest of the range can hold at
    // most. Readers reserve no more than this for a count read from the file.
    uint64_t recordsLeft(uint64_t recordBytes) const {
        return recordBytes == 0 ? 0 : remaining() / recordBytes;
    }

    uint8_t readU8() { return readValue<uint8_t>(); }
    uint16_t readU16() { return readValue<uint16_t>(); }
    uint32_t readU32() { return readValue<uint32_t>(); }
    int32_t readI32() { return readValue<int32_t>(); }
    uint64_t readU64() { return readValue<uint64_t>(); }
    float readFloat() { return readValue<float>(); }

    // u64 byte length, then the bytes as they stand (no terminator, embedded
    // zero bytes kept).
    std::string readString();

    // u64 element count, then the elements as stored.
    template <class T>
    std::vector<T> readArray() {
        std::vector<T> out;
        readArrayInto(out);
        return out;
    }

    // The same into `out`, resized to the count: a vector that already has
    // that size takes the elements with one copy and no zeroing first.
    template <class T>
    void readArrayInto(std::vector<T>& out) {
        static_assert(std::is_trivially_copyable_v<T>, "elements are copied as stored");
        const uint64_t count = readU64();
        if (count > kMaxArrayCount) throw std::runtime_error(kArrayTooLargeMessage);
        if (count > recordsLeft(sizeof(T))) throw std::runtime_error(kIncompleteDataMessage);
        out.resize(static_cast<size_t>(count));
        if (count != 0) std::memcpy(out.data(), data + position, count * sizeof(T));
        position += count * sizeof(T);
    }

private:
    void require(uint64_t bytes) const {
        if (remaining() < bytes) throw std::runtime_error(kIncompleteDataMessage);
    }

    template <class T>
    T readValue() {
        require(sizeof(T));
        T value;
        std::memcpy(&value, data + position, sizeof(T));
        position += sizeof(T);
        return value;
    }
};

// [SECTION] Writing: little-endian appends to a section's byte vector.

template <class T>
inline void appendValue(std::vector<uint8_t>& out, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

inline void appendU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void appendU16(std::vector<uint8_t>& out, uint16_t v) { appendValue(out, v); }
inline void appendU32(std::vector<uint8_t>& out, uint32_t v) { appendValue(out, v); }
inline void appendI32(std::vector<uint8_t>& out, int32_t v) { appendValue(out, v); }
inline void appendU64(std::vector<uint8_t>& out, uint64_t v) { appendValue(out, v); }
inline void appendFloat(std::vector<uint8_t>& out, float v) { appendValue(out, v); }

inline void appendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    if (count == 0) return;
    // insert copies straight into the new room (resize would zero it first).
    const auto* from = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), from, from + count);
}

// u64 length, then the bytes: what ByteReader::readString reads back.
inline void appendString(std::vector<uint8_t>& out, std::string_view text) {
    appendU64(out, text.size());
    appendBytes(out, text.data(), text.size());
}

// u64 element count, then the elements: what ByteReader::readArray reads back.
template <class T>
inline void appendArray(std::vector<uint8_t>& out, std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T>);
    appendU64(out, items.size());
    appendBytes(out, items.data(), items.size_bytes());
}

} // namespace zlvr

/*
 * Reads a length-prefixed string: the u64 length is capped at kMaxStringBytes and checked against
 * the bytes left before copying.
 */
#include "app/ByteReader.h"

namespace zlvr {

std::string ByteReader::readString() {
    const uint64_t length = readU64();
    if (length > kMaxStringBytes) throw std::runtime_error(kArrayTooLargeMessage);
    require(length);
    std::string text(reinterpret_cast<const char*>(data + position), static_cast<size_t>(length));
    position += length;
    return text;
}

} // namespace zlvr

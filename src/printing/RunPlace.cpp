#include "printing/RunPlace.h"

#include <cstdint>
#include <cstring>

namespace {

// A 64-bit multiply-rotate mix over the text's UTF-16 units, eight bytes at a time; only the
// detection of a changed list rests on it, nothing of security.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) { return Rotl(h ^ (v * kPrime2), 31) * kPrime1; }

std::uint64_t Finish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

QString ListFingerprint(const QStringList& lines) {
    std::uint64_t h = 0x27D4EB2F165667C5ull ^ std::uint64_t(lines.size());
    for (const QString& line : lines) {
        // The length first, so that a line break moved within the text changes the result.
        h = Mix(h, std::uint64_t(line.size()));
        const char* data = reinterpret_cast<const char*>(line.utf16());
        std::size_t bytes = std::size_t(line.size()) * 2;
        for (; bytes >= 8; bytes -= 8, data += 8) {
            std::uint64_t word;
            std::memcpy(&word, data, 8);
            h = Mix(h, word);
        }
        if (bytes > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, data, bytes);
            h = Mix(h, word);
        }
    }
    return QString::number(Finish(h), 16).rightJustified(16, u'0');
}

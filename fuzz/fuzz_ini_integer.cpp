// The settings file's integer syntax against a plain reference reading.
#include "files/IniFile.h"
#include "util/Cp1251.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Written independently of the code under test, straight from the rules.
bool Reference(std::string s, int32_t& out) {
    // Leading spaces are skipped here but trailing ones are kept, so " 5" reads as 5 while "5 "
    // fails the digit check.
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    s = s.substr(i);
    std::string digits;
    // No sign may stand before a hex prefix: "-$5" falls to the decimal branch and is refused at
    // the '$'.
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
        digits = s.substr(2);
    else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        digits = s.substr(1);
    else {
        size_t j = (s[0] == '+' || s[0] == '-') ? 1 : 0;
        if (j == s.size())
            return false;
        for (size_t k = j; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9')
                return false;
        std::string d = s.substr(j);
        // For "000" the search finds nothing and returns npos; clamped to the length, it erases
        // the whole string, which then reads as 0.
        d.erase(0, std::min(d.find_first_not_of('0'), d.size()));
        if (d.size() > 10)
            return false;
        // Ten digits at most fit easily in a long long, so stoll cannot throw. The sign is applied
        // before the range check, which lets -2147483648 through but not 2147483648.
        long long v = d.empty() ? 0 : std::stoll(d);
        if (s[0] == '-')
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return false;
        out = int32_t(v);
        return true;
    }
    if (digits.empty())
        return false;
    for (char c : digits)
        if (!IsHex(c))
            return false;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > 8)
        return false;
    // Eight hex digits fill all 32 bits, so "$FFFFFFFF" is accepted and becomes -1.
    out = int32_t(uint32_t(digits.empty() ? 0 : std::stoul(digits, nullptr, 16)));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int32_t got = 7, expected = 7;
    const bool ok = ParseIniInteger(DecodeCp1251(QByteArrayView(data, qsizetype(size))), got);
    const bool refOk = Reference(bytes, expected);
    if (ok != refOk || (ok && got != expected))
        std::abort();
    // Random text seldom spells a number near the limits, so the first four bytes also serve as a
    // raw int32_t whose decimal form must parse back unchanged.
    if (size >= 4) {
        int32_t v;
        std::memcpy(&v, data, 4);
        int32_t back = 0;
        if (!ParseIniInteger(QString::number(v), back) || back != v)
            std::abort();
    }
    return 0;
}

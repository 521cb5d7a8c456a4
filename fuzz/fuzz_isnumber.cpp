// IsNumber against a regular expression of the number syntax.
#include "util/Cp1251.h"
#include "util/Text.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) // the syntax has nothing to find in long inputs that short ones lack
        return 0;
    std::string s(reinterpret_cast<const char*>(data), size);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    static const std::regex syntax("[+-]?([0-9]*(\\.[0-9]*)?([eE][+-]?[0-9]+)?)");
    std::smatch m;
    const bool expected = std::regex_match(s, m, syntax) && m[1].length() > 0;
    if (IsNumber(DecodeCp1251(QByteArrayView(data, qsizetype(size)))) != expected)
        std::abort();
    return 0;
}

// The texts every string the Darwin layer reads from Core Foundation is tried with: plain ASCII,
// the empty string, and characters of two, three and four UTF-8 bytes (the last a pair of
// UTF-16 surrogates), each under both ways Core Foundation may store a string, so that both the
// direct pointer and the conversion into a buffer are read.
#pragma once

#include <string>
#include <vector>

#include "Simulation/SimulatedMac.hpp"

namespace orrelin::darwin_simulation {

struct TextCase {
    std::string label;
    std::string text;
    StringStorage storage;
    bool direct;  // Core Foundation hands out the bytes directly (no conversion is needed)
};

inline std::vector<TextCase> textCases() {
    struct Text {
        const char* label;
        std::string text;
        bool ascii;
    };
    const Text texts[] = {
        {"ASCII", "InternalBattery-0", true},
        {"empty", "", true},
        {"2-byte characters (U+00E9, U+00C4)", "Batt\xC3\xA9rie \xC3\x84", false},
        {"a 3-byte character (U+20AC)",
         "UPS \xE2\x82\xAC"
         "5",
         false},
        {"a 4-byte character (U+1F50B)", "\xF0\x9F\x94\x8B Battery", false},
        {"2-, 3- and 4-byte characters together", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8B", false},
    };
    std::vector<TextCase> cases;
    for (const Text& text : texts) {
        cases.push_back({std::string(text.label) + ", stored compact", text.text,
                         StringStorage::compact, text.ascii});
        cases.push_back({std::string(text.label) + ", stored in UTF-16", text.text,
                         StringStorage::utf16, false});
    }
    return cases;
}

}  // namespace orrelin::darwin_simulation

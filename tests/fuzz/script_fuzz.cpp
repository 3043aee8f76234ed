// The input-script reader on any text: a script or one error line naming a line, never a
// crash; a script it accepts holds only actions that make sense.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/headless/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = taxi::ParseInputScript(text, "fuzz.txt", error, &taxi::fuzz::GameTypes());
    if (!script) {
        if (error.rfind("fuzz.txt:", 0) != 0) abort();
        return 0;
    }
    for (const taxi::ScriptAction& a : *script) {
        if (a.time.has_value() == a.frame.has_value()) abort();
        if (a.time && !(*a.time >= 0)) abort();
        if (a.frame && *a.frame < 1) abort();
    }
    return 0;
}

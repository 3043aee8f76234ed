#include "platform/web/WebStoreOpener.h"

#include <emscripten.h>

#include "engine/Address.h"

// clang-format off
// 1 when the browser opened the tab; a blocked pop-up gives 0.
EM_JS(int, taxi_open_tab, (const char* address), {
    const tab = window.open(UTF8ToString(address), "_blank");
    if (!tab) return 0;
    tab.opener = null;
    return 1;
});
// clang-format on

namespace taxi::web {

bool WebStoreOpener::Open(const std::string& address, std::string& error) {
    // Checked again here: this is the last step before the browser sees the address.
    if (std::string problem = StoreAddressProblem(address); !problem.empty()) {
        error = problem;
        return false;
    }
    if (!taxi_open_tab(address.c_str())) {
        error = "the browser did not open a tab for " + address;
        return false;
    }
    return true;
}

}  // namespace taxi::web

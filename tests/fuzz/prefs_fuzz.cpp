// The store's key and value paths on any bytes: what is written is read back exactly, and
// nothing crashes. The input is a key, a NUL, then a value (a missing NUL: all key).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<taxi::Prefs> store =
        taxi::Prefs::Open(taxi::fuzz::ScratchFolder() / "prefs.db");
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t keyLength =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    const std::string key(bytes, keyLength);
    const std::string value = nul ? std::string(bytes + keyLength + 1, size - keyLength - 1) : "";

    store->SetString(key, value);
    if (store->GetString(key) != value) abort();
    const int32_t number = static_cast<int32_t>(value.size() * 2654435761u);
    store->SetInt(key, number);
    if (store->GetInt(key) != number) abort();
    if (size % 64 == 0) store->DeleteAll();
    return 0;
}

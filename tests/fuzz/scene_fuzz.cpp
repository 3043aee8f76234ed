// A scene file of any bytes, with every game component registered: it loads and plays a few
// frames, or it is refused with one line naming the file; never a crash or a hang.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/Prefs.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = taxi::fuzz::ScratchFolder() / "scene.json";
    static std::unique_ptr<taxi::Prefs> store =
        taxi::Prefs::Open(taxi::fuzz::ScratchFolder() / "scene-prefs.db");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    taxi::World world(taxi::fuzz::GameTypes());
    world.Services().prefs = store.get();
    std::string error;
    if (!taxi::LoadSceneFile(world, file, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) abort();
        if (error.rfind(file.string(), 0) != 0) abort();
    } else {
        for (int frame = 0; frame < 5; ++frame) world.Frame(1.0 / 60.0, {});
    }
    world.Services().prefs = nullptr;
    return 0;
}

/*
 * Gives a video outcome as a lower-case word, or "unknown" for a number that matches no
 * enumerator.
 */
#include "engine/AdNetworks.h"

namespace taxi {

std::string_view ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            return "failed";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Finished:
            return "finished";
    }
    return "unknown";
}

}  // namespace taxi

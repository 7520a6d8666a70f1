#include "engine/session/LiveSessionConfig.hpp"

#include <cstdlib>

#include "core/util/AppPaths.hpp"
#include "platform/audio/ListenOutput.hpp"

namespace kelvane {

LiveSessionConfig::LiveSessionConfig(std::filesystem::path hlsRoot_) : hlsRoot(std::move(hlsRoot_))
{
    const auto support = AppPaths::supportDirectory();
    settingsURL = support / "settings.json";
    glossaryURL = support / "glossary.json";
    propresenterMappingURL = support / "propresenter-mapping.json";
    propresenterContextURL = support / "propresenter-context.json";
    standardGlossary = StandardGlossary::bundled();
    // The cloud voices' address: a local stand-in of the service for trials and tests (the
    // client sends the key only over https or to this machine).
    if (const char* url = std::getenv("KELVANELIVE_ELEVENLABS_URL"); url && *url) elevenLabsBaseURL = url;
    // The picture judge's messages service, likewise.
    if (const char* url = std::getenv("KELVANELIVE_VIDEOSPRECHER_URL"); url && *url) videoSpeakerBaseURL = url;
    listenOutput = []() -> std::shared_ptr<ListenSink> { return std::make_shared<ListenOutput>(); };
}

LiveSessionConfig LiveSessionConfig::forDataDirectory(const std::filesystem::path& dataDir)
{
    LiveSessionConfig config(dataDir / "hls");
    config.settingsURL = dataDir / "settings.json";
    config.glossaryURL = dataDir / "glossary.json";
    config.propresenterMappingURL = dataDir / "propresenter-mapping.json";
    config.propresenterContextURL = dataDir / "propresenter-context.json";
    config.recordingFolder = dataDir / "recordings";
    return config;
}

} // namespace kelvane

#pragma once

// An engine that is one object playing every role: each accessor answers the object itself.
// Fits an engine whose operations share all their state, as the demonstration engine and the
// tests' scripted engines do; the live engine keeps one object per role instead.

#include <filesystem>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "engine/window/AppEngine.hpp"

namespace kelvane {

class AllRolesEngine : public AppEngine,
                       public ServerEngine,
                       public StatusEngine,
                       public ServiceEngine,
                       public AudioEngine,
                       public HistoryEngine,
                       public VideoSpeakerEngine,
                       public SpeakerEngine,
                       public AccountEngine,
                       public OnlineEngine,
                       public CouplingEngine,
                       public SpeechModelEngine,
                       public SettingsEngine {
public:
    // One name each for what every role declares again.
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    ServerEngine& serverEngine() final { return *this; }
    StatusEngine& statusEngine() final { return *this; }
    ServiceEngine& serviceEngine() final { return *this; }
    AudioEngine& audioEngine() final { return *this; }
    HistoryEngine& historyEngine() final { return *this; }
    VideoSpeakerEngine& videoSpeakerEngine() final { return *this; }
    SpeakerEngine& speakerEngine() final { return *this; }
    AccountEngine& accountEngine() final { return *this; }
    OnlineEngine& onlineEngine() final { return *this; }
    CouplingEngine& couplingEngine() final { return *this; }
    SpeechModelEngine& speechModelEngine() final { return *this; }
    SettingsEngine& settingsEngine() final { return *this; }
};

} // namespace kelvane

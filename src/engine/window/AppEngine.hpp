#pragma once

// The one interface through which a user interface (the desktop window, the demonstration
// mode) drives the live system: the web server, the session, audio in and out, languages,
// the change history, speaker recognition from the picture, speaker cards and clones, the
// account and the coupling with the sibling applications. A user interface holds the engine
// only as this interface and never reaches the session, the server or the stores.
//
// It hands out the roles that the desk's callers use, each in a header of its own named
// `<Area>Engine`: the server (ServerEngine), what the desk shows of the service (StatusEngine),
// running the service (ServiceEngine), audio (AudioEngine), the change history (HistoryEngine),
// the speaker by picture (VideoSpeakerEngine), the speaker cards (SpeakerEngine), the account
// (AccountEngine), online sending (OnlineEngine), the coupling (CouplingEngine), the
// recognizer model (SpeechModelEngine) and the settings by their path (SettingsEngine), one
// accessor each, named after its role (`e.speakerEngine().speakerCards()`). It adds no
// operation of its own: a caller or a test engine that needs one role depends on that role
// alone, and a new operation goes into the role whose caller needs it. The live engine owns one
// object per role; the demonstration engine is one object playing every role (AllRolesEngine.hpp).
//
// An implementation is an actor: its operations run one at a time and are awaited. Only
// startServer throws; every other operation answers a value or a message text, so a window
// never has to catch. The three streams of StatusEngine are plain calls that return at once.
//
// The operations declared "= 0" in the roles must be implemented; the others have a default
// that answers as an engine without the feature.

#include <filesystem>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "engine/window/AccountEngine.hpp"
#include "engine/window/AudioEngine.hpp"
#include "engine/window/CouplingEngine.hpp"
#include "engine/window/HistoryEngine.hpp"
#include "engine/window/OnlineEngine.hpp"
#include "engine/window/ServerEngine.hpp"
#include "engine/window/ServiceEngine.hpp"
#include "engine/window/SettingsEngine.hpp"
#include "engine/window/SpeakerEngine.hpp"
#include "engine/window/SpeechModelEngine.hpp"
#include "engine/window/StatusEngine.hpp"
#include "engine/window/VideoSpeakerEngine.hpp"

namespace kelvane {

class AppEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~AppEngine() = default;

    virtual ServerEngine& serverEngine() = 0;
    virtual StatusEngine& statusEngine() = 0;
    virtual ServiceEngine& serviceEngine() = 0;
    virtual AudioEngine& audioEngine() = 0;
    virtual HistoryEngine& historyEngine() = 0;
    virtual VideoSpeakerEngine& videoSpeakerEngine() = 0;
    virtual SpeakerEngine& speakerEngine() = 0;
    virtual AccountEngine& accountEngine() = 0;
    virtual OnlineEngine& onlineEngine() = 0;
    virtual CouplingEngine& couplingEngine() = 0;
    virtual SpeechModelEngine& speechModelEngine() = 0;
    virtual SettingsEngine& settingsEngine() = 0;
};

using AppEnginePtr = std::shared_ptr<AppEngine>;

} // namespace kelvane

#pragma once

// Every role of the session in one class, for the test fakes and the scripted session that
// play a whole session in one object; ControllerRoles::of puts such an object in every slot.
// The server and the engine never name it: a caller holds the role it calls.
//
// It is the union of roles, each in a header of its own (session status, session control,
// settings, access, audience, audio, test files, costs, pronunciation, the log and folders,
// playback, glossary, speaker cards, speaker by picture, remote, ProPresenter, cues, running
// order, training, interface outputs, diagnostics). Code that calls one role depends on that
// role alone, and a test fake implements just it.
//
// Every operation but `events` is awaited; an implementation is an actor and runs each
// operation on its own executor. Arguments are taken by value because they live in the
// coroutine frame. "Bytes" results are UTF-8 JSON (or audio/picture data) that the server
// passes on unchanged.
//
// The operations declared "= 0" must be implemented; the others answer as a session
// that lacks the feature: reads give an empty value, writes fail with
// ControllerError::unavailable and a German text naming the feature.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/control/AccessController.hpp"
#include "core/control/AudienceController.hpp"
#include "core/control/AudioController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/CostsController.hpp"
#include "core/control/CueController.hpp"
#include "core/control/DiagnosticsController.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/InterfaceOutputsController.hpp"
#include "core/control/PlaybackController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/PronunciationController.hpp"
#include "core/control/RemoteController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/TestFilesController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/control/VideoSpeakerController.hpp"

namespace kelvane {

class LiveSessionController : public SessionStatusController,
                              public SessionControlController,
                              public SettingsController,
                              public AccessController,
                              public AudienceController,
                              public AudioController,
                              public TestFilesController,
                              public CostsController,
                              public PronunciationController,
                              public SessionLogController,
                              public PlaybackController,
                              public GlossaryController,
                              public SpeakerController,
                              public VideoSpeakerController,
                              public RemoteController,
                              public ProPresenterController,
                              public CueController,
                              public RunningOrderController,
                              public TrainingController,
                              public InterfaceOutputsController,
                              public DiagnosticsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~LiveSessionController() = default;

    // The last `limit` lines of statusWithLog: a session that has a status has its log.
    Task<std::vector<LogLine>> recentLog(std::int64_t limit) override;
};

using LiveSessionControllerPtr = std::shared_ptr<LiveSessionController>;

} // namespace kelvane

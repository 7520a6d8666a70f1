// The input page (source, devices, sermon language, listening) and the output pages
// (interface outputs, metering, speaker by picture).

#include <QByteArray>
#include <stdexcept>

#include "app/base/BlankTrimmed.hpp"
#include "app/model/AppModel.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

// Input.

void AppModel::refreshAudioDevices()
{
    readLatest("audioDevices", &AppModel::devices_, &AppModel::devicesChanged,
               [](AppEngine& e) { return e.audioEngine().audioDevices(); });
}

void AppModel::searchNDISources()
{
    if (ndiSearching_) return;
    assign(ndiSearching_, true, &AppModel::ndiSearchingChanged);
    call<std::vector<NDISourceInfo>>([](AppEngine& e) { return e.audioEngine().ndiSources(); },
                                     [](AppModel& m, std::exception_ptr error, std::vector<NDISourceInfo> sources) {
                                         if (!error)
                                             m.assign(m.ndiSources_, std::move(sources), &AppModel::ndiSourcesChanged);
                                         m.assign(m.ndiSearching_, false, &AppModel::ndiSearchingChanged);
                                     });
}

int AppModel::inputChannelCount() const
{
    if (audioKind_ == "ndi") return 2;
    if (audioKind_ != "device") return 1;
    const std::optional<std::string> uid = audioDeviceUID_ ? audioDeviceUID_ : defaultInputUID_();
    if (!uid) return 2;
    for (const auto& device : devices_)
        if (device.uid == *uid) return std::max(device.channels, 1);
    return 2;
}

void AppModel::chooseReplayFile()
{
    std::string folder;
    if (!replayFile_.empty()) folder = std::filesystem::path(replayFile_).parent_path().string();
    const std::string message =
        QCoreApplication::translate("Kelvane", "WAV-Datei, die statt des Eingangs in Echtzeit abgespielt wird")
            .toStdString();
    if (auto chosen = platform_->chooseAudioFile(message, folder)) setReplayFile(*chosen);
}

void AppModel::saveAudioSettings()
{
    AppAudioSettings settings;
    settings.kind = audioKind_;
    if (audioKind_ == "device") settings.deviceUID = audioDeviceUID_;
    settings.channel = audioChannel_;
    settings.ndiSource = blankTrimmed(ndiSource_);
    if (!replayFile_.empty()) settings.replayFile = replayFile_;
    run([settings](AppEngine& e) { return e.audioEngine().saveAudioSettings(settings); },
        [](AppModel& m, std::exception_ptr error) {
            if (m.changeOutcome("eingang", error)) {
                // The page shows the input the next start has, not the one that was not saved.
                m.assign(m.audioSaved_, false, &AppModel::audioSavedChanged);
                m.reloadAudioInput();
                return;
            }
            m.assign(m.audioSaved_, true, &AppModel::audioSavedChanged);
            QPointer<AppModel> self(&m);
            m.clock_->after(2.0, [self] {
                if (self) self->assign(self->audioSaved_, false, &AppModel::audioSavedChanged);
            });
        });
}

void AppModel::refreshAudibleLanguages()
{
    // The recognizer looks for its models on disk: not on the GUI thread.
    auto read = audibleLanguagesRead_;
    call<std::vector<SourceLanguage>>(
        [read](AppEngine&) -> boost::asio::awaitable<std::vector<SourceLanguage>> { co_return read(); },
        [](AppModel& m, std::exception_ptr error, std::vector<SourceLanguage> languages) {
            if (!error) m.assign(m.audibleLanguages_, std::move(languages), &AppModel::audibleLanguagesChanged);
        });
}

void AppModel::setStatusSourceAuto(bool automatic)
{
    if (status_.sourceAuto == automatic) return;
    status_.sourceAuto = automatic;
    Q_EMIT statusChanged();
}

void AppModel::setSourceLanguage(const std::string& code)
{
    // A choice not on disk puts the picker back to the language that was in use.
    auto outcome = [source = source_, automatic = status_.sourceAuto](AppModel& m, std::exception_ptr error) {
        if (!m.changeOutcome("predigtsprache", error)) return;
        m.assign(m.source_, source, &AppModel::sourceChanged);
        m.setStatusSourceAuto(automatic);
    };
    if (code == "auto") {
        const SourceLanguage language = source_.autoCapable() ? source_ : SourceLanguage::de();
        setStatusSourceAuto(true);
        run([code = language.rawValue](AppEngine& e) { return e.serviceEngine().setSourceLanguage(code, true); },
            outcome);
        return;
    }
    auto language = SourceLanguage::fromRawValue(code);
    if (!language) return;
    assign(source_, *language, &AppModel::sourceChanged);
    setStatusSourceAuto(false);
    run([code = language->rawValue](AppEngine& e) { return e.serviceEngine().setSourceLanguage(code, false); },
        outcome);
}

void AppModel::setListening(bool on)
{
    ListenStatus next = listen_;
    next.on = on;
    assign(listen_, next, &AppModel::listenChanged);
    const double volume = listen_.volume;
    const std::optional<std::string> source = on ? std::optional<std::string>("input") : std::nullopt;
    readLatest("listen", &AppModel::listen_, &AppModel::listenChanged,
               [on, volume, source](AppEngine& e) { return e.audioEngine().setListening(on, volume, source); });
}

void AppModel::setListenSource(const std::string& source)
{
    const bool on = !(listen_.on && listen_.source == source);
    ListenStatus next = listen_;
    next.on = on;
    if (on) next.source = source;
    assign(listen_, next, &AppModel::listenChanged);
    const double volume = listen_.volume;
    const std::optional<std::string> heard = on ? std::optional<std::string>(source) : std::nullopt;
    readLatest("listen", &AppModel::listen_, &AppModel::listenChanged,
               [on, volume, heard](AppEngine& e) { return e.audioEngine().setListening(on, volume, heard); });
}

void AppModel::setListenVolume(double volume)
{
    ListenStatus next = listen_;
    next.volume = volume;
    assign(listen_, next, &AppModel::listenChanged);
    listenVolumeDragging_ = true;
    if (listenVolumeTimer_) listenVolumeTimer_->cancel();
    QPointer<AppModel> self(this);
    listenVolumeTimer_ = clock_->after(0.05, [self, volume] {
        if (!self) return;
        const auto number = self->request("listenVolume");
        self->call<ListenStatus>([volume](AppEngine& e) { return e.audioEngine().setListening(std::nullopt, volume); },
                                 [number](AppModel& m, std::exception_ptr error, ListenStatus status) {
                                     if (!m.latest("listenVolume", number)) return;
                                     if (!error) {
                                         ListenStatus merged = m.listen_;
                                         merged.on = status.on;
                                         merged.output = status.output;
                                         merged.feedbackRisk = status.feedbackRisk;
                                         m.assign(m.listen_, std::move(merged), &AppModel::listenChanged);
                                     }
                                     m.listenVolumeDragging_ = false;
                                 });
    });
}

// Interface outputs.

void AppModel::refreshOutputDevices()
{
    readLatest("outputDevices", &AppModel::outputDevices_, &AppModel::outputDevicesChanged,
               [](AppEngine& e) { return e.audioEngine().outputDevices(); });
}

void AppModel::saveInterfaceOutput(InterfaceOutputSettings settings, bool debounce)
{
    interfaceChangedAt_ = now();
    if (interfaceSaveTimer_) interfaceSaveTimer_->cancel();
    interfaceSaveTimer_.reset();
    auto send = [settings](AppModel& m) {
        const auto number = m.request("interfaceOutput");
        m.call<std::optional<InterfaceOutputStatus>>(
            [settings](AppEngine& e) { return e.audioEngine().saveInterfaceOutput(settings); },
            [number](AppModel& m, std::exception_ptr error, std::optional<InterfaceOutputStatus> status) {
                if (error || !status || !m.latest("interfaceOutput", number)) return;
                if (m.status_.interfaceOutput == status) return;
                m.status_.interfaceOutput = std::move(status);
                Q_EMIT m.statusChanged();
            });
    };
    // A save runs in a later turn of the event loop and only if no newer one came first, so
    // of several changes made in one turn only the last reaches the engine.
    const auto generation = ++interfaceSaveGeneration_;
    QPointer<AppModel> self(this);
    auto sendIfLatest = [self, send, generation] {
        if (self && self->interfaceSaveGeneration_ == generation) send(*self);
    };
    if (!debounce) {
        QMetaObject::invokeMethod(this, sendIfLatest, Qt::QueuedConnection);
        return;
    }
    interfaceSaveTimer_ = clock_->after(0.15, sendIfLatest);
}

void AppModel::setMetering(bool& flag, bool on)
{
    if (flag == on) return;
    flag = on;
    run([on](AppEngine& e) { return e.audioEngine().setOutputMetering(on); });
}

void AppModel::setVoicesMetering(bool on) { setMetering(outputMeteringOn_, on); }

void AppModel::setInterfaceMetering(bool on)
{
    setMetering(interfaceMeteringOn_, on);
    if (on) refreshOutputDevices();
}

// Speaker by picture.

void AppModel::videoSpeakerChange(std::optional<bool> enabled, std::optional<std::string> ndiSource)
{
    if (videoSpeaker_) {
        AppVideoSpeaker next = *videoSpeaker_;
        if (enabled) next.settings.enabled = *enabled;
        if (ndiSource) next.settings.ndiSource = *ndiSource;
        assign(videoSpeaker_, std::optional<AppVideoSpeaker>(std::move(next)), &AppModel::videoSpeakerChanged);
    }
    const auto number = request("videoSprecher");
    call<std::optional<AppVideoSpeaker>>(
        [enabled, ndiSource](AppEngine& e) { return e.videoSpeakerEngine().videoSpeakerChange(enabled, ndiSource); },
        [number](AppModel& m, std::exception_ptr error, std::optional<AppVideoSpeaker> answer) {
            m.takeVideoSpeakerAnswer(number, error, std::move(answer));
        });
}

void AppModel::videoCropChange(std::optional<VideoCrop> requestedCrop, std::optional<std::string> raster)
{
    JSON patch = JSON::object();
    std::optional<AppVideoSpeaker> next = videoSpeaker_;
    if (requestedCrop) {
        const VideoCrop clamped = requestedCrop->clamped();
        if (next) next->settings.crop = clamped;
        patch["ausschnitt"] = clamped.dictionary();
    }
    if (raster) {
        if (next) next->settings.raster = *raster;
        patch["raster"] = *raster;
    }
    if (patch.empty()) return;
    std::string data;
    try {
        data = json::dump(patch);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Ausschnitt nicht lesbar: ") + e.what());
    }
    assign(videoSpeaker_, std::move(next), &AppModel::videoSpeakerChanged);
    const auto number = request("videoSprecher");
    call<std::optional<AppVideoSpeaker>>(
        [data](AppEngine& e) { return e.videoSpeakerEngine().videoSpeakerChange(data); },
        [number](AppModel& m, std::exception_ptr error, std::optional<AppVideoSpeaker> answer) {
            m.takeVideoSpeakerAnswer(number, error, std::move(answer));
        });
}

void AppModel::takeVideoSpeakerAnswer(std::uint64_t number, std::exception_ptr error,
                                      std::optional<AppVideoSpeaker> answer)
{
    if (!latest("videoSprecher", number)) return;
    if (changeOutcome("video", error)) {
        // The switch and the frame were shown as asked before the answer: back to what is stored.
        videoSpeakerLoad();
        return;
    }
    if (answer) assign(videoSpeaker_, std::move(answer), &AppModel::videoSpeakerChanged);
}

void AppModel::videoPreviewLoad(std::function<void()> done)
{
    const auto number = request("videoPreview");
    call<std::optional<VideoPreviewFrame>>(
        [](AppEngine& e) { return e.videoSpeakerEngine().videoSpeakerPreview(); },
        [number, done](AppModel& m, std::exception_ptr error, std::optional<VideoPreviewFrame> preview) {
            if (!error && m.latest("videoPreview", number)) {
                if (preview) {
                    m.assign(m.videoPreviewMissing_, false, &AppModel::videoPreviewMissingChanged);
                    // A new picture is always a new object, so its observers always hear of it.
                    m.videoPreview_ = QImage::fromData(QByteArray::fromStdString(preview->jpeg), "JPEG");
                    Q_EMIT m.videoPreviewChanged();
                    m.assign(m.videoPreviewSource_,
                             QSizeF(static_cast<double>(preview->width), static_cast<double>(preview->height)),
                             &AppModel::videoPreviewSourceChanged);
                    m.assign(m.videoFaces_, preview->faces, &AppModel::videoFacesChanged);
                } else {
                    m.assign(m.videoPreviewMissing_, true, &AppModel::videoPreviewMissingChanged);
                }
            }
            if (done) done();
        });
}

} // namespace kelvane

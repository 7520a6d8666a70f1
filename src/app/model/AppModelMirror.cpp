// How the engine's status snapshots, log lines and pipeline events end up in the model.

#include <algorithm>
#include <set>

#include "app/model/AppModel.hpp"
#include "core/records/InterfaceChannels.hpp"

namespace kelvane {

void AppModel::applyStatus(const SessionInfo& info)
{
    // The input changed elsewhere (the admin page, the API, an undo): the input page shows what
    // is now set, not what it read at launch.
    const bool inputSwitched =
        statusSeen_ && (info.audioInputName != status_.audioInputName || info.audioInputKind != status_.audioInputKind);
    // A recognizer model just installed changes what this computer hears: the input page's
    // list and its hint follow at once, not at the next start.
    const auto hasModel = [](const SessionInfo& s) { return s.modelDownload && s.modelDownload->installed; };
    const bool modelNew = hasModel(info) && !hasModel(status_);
    statusSeen_ = true;
    assign(status_, info, &AppModel::statusChanged);
    if (inputSwitched) reloadAudioInput();
    if (modelNew) refreshAudibleLanguages();
    assign(sessionLive_, info.live, &AppModel::sessionLiveChanged);
    assign(paused_, info.paused, &AppModel::pausedChanged);
    assign(scene_, info.scene, &AppModel::sceneChanged);
    assign(source_, info.source, &AppModel::sourceChanged);
    assign(listeners_, static_cast<qint64>(info.listeners), &AppModel::listenersChanged);
    assign(resourceLevel_, info.resourceLevel, &AppModel::resourceLevelChanged);
    qint64 readers = 0;
    for (const auto& language : info.languages) readers += language.readers;
    assign(readers_, readers, &AppModel::readersChanged);

    // While the operator drags the volume, snapshots do not move the slider back.
    if (info.listen && !listenVolumeDragging_) assign(listen_, *info.listen, &AppModel::listenChanged);

    // Within 1.5 s of a local edit the status does not overwrite what the operator is editing.
    if (info.interfaceOutput && now() - interfaceChangedAt_ > 1.5) {
        const auto& s = *info.interfaceOutput;
        InterfaceOutputSettings next = interfaceSettings_;
        next.enabled = s.enabled;
        next.language = s.language;
        next.deviceUID = s.deviceUID;
        next.deviceName = s.deviceName;
        next.gainDb = s.gainDb;
        next.extras = s.extras.value_or(std::vector<InterfaceLine>{});
        next.channels = InterfaceChannels::fromCode(s.channels).value_or(next.channels);
        assign(interfaceSettings_, std::move(next), &AppModel::interfaceSettingsChanged);
    }

    lanes_.assign(info.lanes.value_or(std::vector<LaneStatus>{}));

    // A live session while a plan waits was started by other means: the plan is dropped.
    if (info.live && pendingResume_ && !resuming_) {
        pendingResume_.reset();
        resumeWritable_ = true;
    }
    observeResume();
    checkControlLanguage();

    if (info.live) {
        if (keptLanguage_ != controlLanguage_ || now() - keptAt_ > 300) {
            keptLanguage_ = controlLanguage_;
            keptAt_ = now();
            run([code = keptLanguage_](AppEngine& e) { return e.serviceEngine().keepLanguage(code); });
        }
    } else {
        keptLanguage_.clear();
    }
}

void AppModel::observeResume()
{
    if (!resumeWritable_ || !resume_) return;
    resume_->observe(resumeSnapshot(), now());
    // Written on every change of the service, so a full disk would otherwise pass unseen.
    if (auto failure = resume_->takeFailure()) log(LogLevel::warning, *failure);
}

ResumeState AppModel::resumeSnapshot() const
{
    ResumeState state(status_, now());
    state.live = sessionLive_;
    state.paused = sessionLive_ ? paused_ : false;
    return state;
}

void AppModel::checkControlLanguage()
{
    std::vector<const LanguageStatus*> candidates;
    for (const auto& language : status_.languages)
        if (language.code != source_.rawValue) candidates.push_back(&language);
    if (candidates.empty()) return;
    auto offered = [&](const std::string& code) {
        return std::any_of(candidates.begin(), candidates.end(), [&](auto* c) { return c->code == code; });
    };
    if (controlFallbackTo_ && controlLanguage_ != *controlFallbackTo_) {
        controlFallbackFrom_.reset();
        controlFallbackTo_.reset();
    }
    if (controlFallbackFrom_ && offered(*controlFallbackFrom_)) {
        setControlLanguage(*controlFallbackFrom_);
        controlFallbackFrom_.reset();
        controlFallbackTo_.reset();
        return;
    }
    if (offered(controlLanguage_)) return;
    const LanguageStatus* replacement = candidates.front();
    for (auto* c : candidates)
        if (c->always.value_or(false)) {
            replacement = c;
            break;
        }
    if (!controlFallbackFrom_) controlFallbackFrom_ = controlLanguage_;
    setControlLanguage(replacement->code);
    controlFallbackTo_ = replacement->code;
}

void AppModel::clearSentences()
{
    sentences_.clear();
    assign(partialText_, std::string(), &AppModel::partialTextChanged);
}

void AppModel::appendLog(AppLogLine line)
{
    logLines_.append(std::move(line));
    if (logLines_.size() > logLimit) logLines_.remove(0, logLines_.size() - logLimit);
}

void AppModel::handleEvent(const PipelineEvent& event)
{
    if (auto e = event.get<PipelineEvent::Partial>()) {
        assign(partialText_, e->text, &AppModel::partialTextChanged);
    } else if (auto e = event.get<PipelineEvent::Sentence>()) {
        assign(partialText_, std::string(), &AppModel::partialTextChanged);
        const Sentence& s = e->value;
        LiveSentence row;
        row.seq = s.seq;
        row.source = s.source;
        row.text = s.text;
        row.translations = s.translations;
        row.failed = s.failed;
        row.isQuote = s.isQuote;
        row.speechEnd = s.timestamps.speechEnd;
        for (const auto& [code, text] : s.translations) {
            auto at = s.timestamps.translated.find(code);
            row.translatedAt[code] = at != s.timestamps.translated.end() ? at->second : now();
        }
        for (std::size_t i = sentences_.size(); i-- > 0;)
            if (sentences_.rows()[i].seq == row.seq) sentences_.remove(i, 1);
        sentences_.append(std::move(row));
        if (sentences_.size() > sentenceLimit) sentences_.remove(0, sentences_.size() - sentenceLimit);
    } else if (auto e = event.get<PipelineEvent::Translation>()) {
        const auto& rows = sentences_.rows();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const LiveSentence& r) { return r.seq == e->seq; });
        if (it != rows.end()) {
            LiveSentence row = *it;
            row.translations[e->language] = e->text;
            row.translatedAt.try_emplace(e->language, now());
            if (e->testTranslator)
                row.untranslated.insert(e->language);
            else
                row.untranslated.erase(e->language);
            sentences_.update(static_cast<std::size_t>(it - rows.begin()), std::move(row));
        }
        if (e->language == controlLanguage_) refreshLatency();
    } else if (auto e = event.get<PipelineEvent::TranslationFailed>()) {
        const auto& rows = sentences_.rows();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const LiveSentence& r) { return r.seq == e->seq; });
        if (it != rows.end()) {
            LiveSentence row = *it;
            row.failed = true;
            sentences_.update(static_cast<std::size_t>(it - rows.begin()), std::move(row));
        }
    } else if (auto e = event.get<PipelineEvent::Scene>()) {
        // The window shows the operator's scene, not the song the sound gate shows the visitors.
        if (!e->visitorsOnly) assign(scene_, e->value, &AppModel::sceneChanged);
    } else if (auto e = event.get<PipelineEvent::Live>()) {
        assign(sessionLive_, e->value, &AppModel::sessionLiveChanged);
        if (e->value) {
            sentences_.clear();
            assign(latency_, LatencyReport{}, &AppModel::latencyChanged);
            // The service's silence counts from its start, not from the window's.
            loudSeen_ = false;
            assign(lastLoud_, now(), &AppModel::lastLoudChanged);
            assign(silentSeconds_, 0.0, &AppModel::silentSecondsChanged);
        }
        assign(partialText_, std::string(), &AppModel::partialTextChanged);
        observeResume();
    } else if (auto e = event.get<PipelineEvent::Paused>()) {
        assign(paused_, e->value, &AppModel::pausedChanged);
        observeResume();
    } else if (auto e = event.get<PipelineEvent::Source>()) {
        assign(source_, e->value, &AppModel::sourceChanged);
    } else if (auto e = event.get<PipelineEvent::InputLevel>()) {
        assign(inputLevel_, e->value, &AppModel::inputLevelChanged);
        meter_.feed(e->value, clock_->sinceReferenceDate());
        if (e->value > 0.01) {
            loudSeen_ = true;
            assign(lastLoud_, now(), &AppModel::lastLoudChanged);
        }
    } else if (auto e = event.get<PipelineEvent::LaneLevels>()) {
        const double t = clock_->sinceReferenceDate();
        std::map<std::string, LaneLevel> next;
        for (const auto& level : e->value) {
            laneMeters_[level.code].feed(level.peak, t);
            next.try_emplace(level.code, level);
        }
        std::set<std::string> codes, held;
        for (const auto& [code, level] : next) codes.insert(code);
        for (const auto& [code, level] : laneLive_) held.insert(code);
        if (now() - laneLiveAt_ < 0.5 && codes == held) return;
        laneLiveAt_ = now();
        assign(laneLive_, std::move(next), &AppModel::laneLiveChanged);
    } else if (auto e = event.get<PipelineEvent::InterfaceLevel>()) {
        interfaceMeter_.feed(e->value.peak, clock_->sinceReferenceDate());
        assign(interfaceRMS_, e->value.rms, &AppModel::interfaceRMSChanged);
        if (e->value.lines) {
            std::map<std::string, double> peaks;
            for (const auto& line : *e->value.lines) peaks[line.code] = line.peak;
            assign(interfaceLinePeaks_, std::move(peaks), &AppModel::interfaceLinePeaksChanged);
        }
    }
    // The other events change nothing here: the status snapshots carry them, log lines come
    // through the log stream.
}

void AppModel::sampleStats()
{
    const auto reading = readStats_();
    const auto wall = reading.wallNanos - stats_.lastWallNanos;
    const double cpu =
        wall > 0 ? 100.0 * static_cast<double>(reading.cpuNanos - stats_.lastCPUNanos) / static_cast<double>(wall)
                 : 0.0;
    stats_.lastCPUNanos = reading.cpuNanos;
    stats_.lastWallNanos = reading.wallNanos;
    assign(cpuPercent_, std::max(0.0, cpu), &AppModel::cpuPercentChanged);
    assign(memoryMB_, reading.processMB.value_or(0), &AppModel::memoryMBChanged);
    assign(freeMemoryMB_, reading.freeMB.value_or(0), &AppModel::freeMemoryMBChanged);
    assign(silentSeconds_, now() - lastLoud_, &AppModel::silentSecondsChanged);
}

void AppModel::inputMeterShown(bool shown)
{
    inputMeterViews_ = shown ? inputMeterViews_ + 1 : std::max(0, inputMeterViews_ - 1);
    updateInputMeter();
}

void AppModel::updateInputMeter()
{
    if (inputMeterViews_ < 1) {
        if (!inputMeterOn_) return;
        inputMeterOn_ = false;
        sendInputMeter(false);
        return;
    }
    const bool wanted = platform_->visible();
    if (wanted == inputMeterOn_) return;
    inputMeterOn_ = wanted;
    if (wanted && !sessionLive_) {
        loudSeen_ = false;
        assign(lastLoud_, now(), &AppModel::lastLoudChanged);
        assign(silentSeconds_, 0.0, &AppModel::silentSecondsChanged);
    }
    sendInputMeter(wanted);
}

void AppModel::sendInputMeter(bool on)
{
    // The engine receives the switches in the order they were made: the next one goes only
    // once the previous one has been answered.
    inputMeterQueue_.push_back(on);
    if (!inputMeterSending_) sendNextInputMeter();
}

void AppModel::sendNextInputMeter()
{
    if (inputMeterQueue_.empty()) {
        inputMeterSending_ = false;
        return;
    }
    inputMeterSending_ = true;
    const bool next = inputMeterQueue_.front();
    inputMeterQueue_.erase(inputMeterQueue_.begin());
    run([next](AppEngine& e) { return e.audioEngine().setInputMeterVisible(next); },
        [](AppModel& m, std::exception_ptr) { m.sendNextInputMeter(); });
}

} // namespace kelvane

/*
 * Records one service into a folder of its own: the sound as audio.m4a, sentences as
 * transcript.json and WebVTT files, the course of the service as session.json, cues as cues.jsonl.
 * The awaitable methods hand their step to one queue, where State does the work, so its fields
 * need no lock. `create` picks the folder and starts a chain of timed checkpoints that rewrite
 * transcript and log while something has changed; `finish` closes the sound, writes the text files
 * a last time and ends that chain. Cue lines take a second queue and touch nothing of State. When
 * the sound fails, the text goes on being saved.
 */
#include "engine/recording/ServiceFolderRecorder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/pipeline/WebVTT.hpp"
#include "core/recording/RecordingFolderName.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"
#include "core/util/WriteAll.hpp"
#include "platform/recording/AACFileWriter.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Bits per second. The second rate is tried when the encoder refuses the first with a
// RecordingAudioError; session.json names the one that was taken.
constexpr int recorderBitRate = 64000;
constexpr int recorderFallbackBitRate = 48000;

// x to `digits` decimals, halves away from zero.
double recorderRounded(double x, int digits)
{
    // With 3 digits, 12.3456 becomes 12345.6, then 12346, then 12.346.
    const double scale = std::pow(10.0, digits);
    return std::round(x * scale) / scale;
}

std::string wholeText(double x)
{
    // Text for messages, cut towards zero: 12.9 gives "12". The clamp comes before the cast
    // because converting a double outside the range of long long is undefined; NaN and infinity
    // have to leave earlier for the same reason.
    if (!std::isfinite(x)) return "?";
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(x, -9e15, 9e15))));
}

// A language code that can name a file of the session folder and nothing outside it.
bool subtitleCodeSafe(std::string_view code)
{
    // Letters, digits, '-' and '_' are the whole alphabet, so no slash or dot gets into the name:
    // "de" and "pt-BR" pass, "../x" and "" do not.
    if (code.empty() || code.size() > 35 || code[0] == '.' || code[0] == '-') return false;
    for (char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Appends `bytes` to the file at `path` (created when missing) in one go, following no link.
bool appendCueBytes(const fs::path& path, const std::string& bytes)
{
    // O_APPEND puts each write at the current end of the file. The close is stored in its own
    // variable so that it runs even after a failed write, and its error counts as a failed line as
    // well.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAllBytes(fd, bytes);
    const bool closed = ::close(fd) == 0;
    return closed && written;
}

} // namespace

// Room kept free in the session folder for the text files: when the disk fills (the audio
// grows the fastest), this is given up so transcript, subtitles and session.json still fit.
constexpr off_t spaceReserveBytes = 1 << 20;
constexpr const char* spaceReserveName = ".platzreserve";

namespace {

// The reserves in the folders of earlier services that no recorder holds: left by one that was
// killed, they only take room.
void removeAbandonedReserves(const fs::path& folder)
{
    // A folder that cannot be listed just ends the loop: tidying up must not keep a new recording
    // from starting.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_directory(ignored)) continue;
        const fs::path reserve = it->path() / spaceReserveName;
        // O_NONBLOCK keeps the open from waiting should the name belong to a pipe; the S_ISREG
        // test below then passes it over.
        const int fd = ::open(reserve.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info{};
        // The lock is asked for without waiting. A running recorder holds it on its own reserve,
        // so that one is refused here and stays; a process that died has lost its lock. The file
        // is removed while the lock is still held, and closing gives the lock up.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove(reserve, ignored);
        ::close(fd);
    }
}

} // namespace

// Everything a recording knows. After construction it is touched from steps on `queue_`, and by
// the destructor once the queues are shut down; a new access from elsewhere would need a step of
// its own through onQueue.
struct ServiceFolderRecorder::State {
    fs::path directory;
    FailureReports reports;
    // The files whose last write failed, so each failure is told once.
    std::set<std::string> failing;
    // The reserve's file while it is held, else -1.
    int reserveFd = -1;
    ClockPtr clock;
    double startedAt = 0;
    RecordingAudioOpener openAudio;
    std::unique_ptr<RecordingAudioFile> audioFile;
    // Set once and never cleared: after a failure no further chunk is written, and no second audio
    // file is opened over the first.
    bool audioFailed = false;
    // One count per sample, inserted silence included. It is the position in the file against
    // which gapBefore measures a chunk's time.
    std::int64_t audioFrames = 0;
    // 0 until a file has been opened, then fixed for the recording; audioSeconds relies on the 0
    // to avoid a division.
    double audioRate = 0;
    std::int64_t audioBitRate = 0;
    // Keyed by the sentence number, which gives both the order of the output and the replacing of
    // a sentence that arrives again.
    std::map<std::int64_t, Sentence> sentences;
    RecordingLog log;
    // Switch and scene are kept apart because both must agree: turning the switch on during a
    // scene that is not recorded leaves the recording paused.
    bool enabledBySwitch = true;
    bool enabledByScene = true;
    // Something has changed since the last checkpoint; without it a checkpoint writes nothing.
    bool dirty = false;
    bool finished = false;

    bool isRecording() const { return enabledBySwitch && enabledByScene && !finished; }
    double audioSeconds() const { return audioRate > 0 ? static_cast<double>(audioFrames) / audioRate : 0; }
    double sinceStart() const { return clock->now() - startedAt; }

    // The message lands in session.json at its next write. Failures of transcript.json and
    // session.json themselves pass false, so that reporting a failed write does not ask for
    // another one.
    void appendError(std::string message, bool marksDirty = true)
    {
        log.errors.push_back({sinceStart(), std::move(message)});
        if (marksDirty) dirty = true;
    }

    void holdReserve()
    {
        const fs::path path = directory / spaceReserveName;
        // O_EXCL refuses a name that exists already, so a reserve is never taken over from
        // somebody else.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // Locked while it is held: a reserve found unlocked was left by a recorder that died.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::posix_fallocate(fd, 0, spaceReserveBytes) == 0;
        std::error_code ignored;
        // No reserve is no reason to stop: the recording runs on without one, and releaseReserve
        // then reports that there is nothing to give.
        if (!held) {
            ::close(fd);
            fs::remove(path, ignored);
            return;
        }
        reserveFd = fd;
    }

    // True when there was room to give.
    bool releaseReserve()
    {
        // -1 marks the reserve as given up, so a second call returns false. writeText counts on
        // that to end its retries.
        if (reserveFd < 0) return false;
        std::error_code ignored;
        // Removing the name does not free the blocks while the descriptor is open; the room is
        // there after the close.
        const bool removed = fs::remove(directory / spaceReserveName, ignored);
        ::close(std::exchange(reserveFd, -1));
        return removed;
    }

    void failed(const std::string& file, const std::string& text)
    {
        // A file already in the set stays silent until `succeeded` takes it out. A transcript that
        // fails at ten checkpoints in a row is thus told once, and told again if it fails after
        // having been mended.
        if (!failing.insert(file).second) return;
        if (reports.failed) reports.failed(file, text);
    }

    void succeeded(const std::string& file)
    {
        // A write that follows no failure is the normal case and reports nothing.
        if (failing.erase(file) == 0) return;
        if (reports.mended) reports.mended(file);
    }

    void failAudio(const std::string& description)
    {
        // Set before anything is written: writeTranscript below can fail in writeText, which would
        // call failAudio again if the sound still counted as running.
        audioFailed = true;
        // What reached the disk stays a playable file: the last fragment and the end go out
        // into the room the reserve leaves.
        releaseReserve();
        double kept = 0;
        // Moving the pointer out leaves `audioFile` empty, so neither writeText nor `finish`
        // closes the file a second time.
        if (auto file = std::move(audioFile)) {
            try {
                file->close();
            } catch (const std::exception&) {
                // The fragments written before stay; the failure is told below.
            }
            // Read after the close, so that what the close still brought to disk counts. With
            // 125.8 s on disk the message says the sound is missing from 125 s on; below 1 s it
            // says that no sound was saved.
            kept = file->secondsOnDisk();
        }
        appendError("Audio-Datei konnte nicht geschrieben werden: " + description);
        // The seconds handed to the encoder are not what the disk holds: a fragment still in
        // memory when the disk filled is gone, and with the first one the whole sound.
        const std::string lost =
            kept < 1 ? "kein Ton gesichert" : "der Ton ab " + wholeText(std::floor(kept)) + " s fehlt";
        failed("audio.m4a", "Aufnahme: audio.m4a nicht geschrieben (" + description + "), " + lost +
                                "; Text und Untertitel werden weiter gesichert");
        // The text is what matters now: it goes to disk at once, not at the next checkpoint.
        writeTranscript();
        // Comes after the appendError above, so this session.json already names the audio failure.
        writeSessionLog();
        dirty = false;
    }

    void openAudioFile(double sampleRate)
    {
        // The first chunk opens the file and fixes its rate; later calls return here. `append`
        // compares the rates itself.
        if (audioFile) return;
        // The rate becomes an int below, so a fractional, non-finite or absurd value is refused
        // first. This happens before the reserve is taken and before a file exists.
        if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 1e6 || std::floor(sampleRate) != sampleRate)
            throw RecordingAudioError("Abtastrate " + wholeText(sampleRate) + " Hz");
        // The audio is what fills a disk: the room for the text is taken before it starts.
        holdReserve();
        const fs::path path = directory / "audio.m4a";
        const int rate = static_cast<int>(sampleRate);
        try {
            audioFile = openAudio(path, rate, recorderBitRate);
            audioBitRate = recorderBitRate;
        } catch (const RecordingAudioError&) {
            // A failure at the lower rate is not caught here: it reaches `append`, which ends the
            // sound for this recording.
            audioFile = openAudio(path, rate, recorderFallbackBitRate);
            audioBitRate = recorderFallbackBitRate;
        }
        if (!audioFile) throw RecordingAudioError("kein Kodierer");
        // Set last, so a failed opening leaves the rate, and with it the audio length, at 0.
        audioRate = sampleRate;
    }

    void writeSamples(std::span<const std::int16_t> samples)
    {
        // Counted after the write: samples whose write threw do not move the position.
        audioFile->write(samples);
        audioFrames += static_cast<std::int64_t>(samples.size());
    }

    void writeSilence(std::int64_t frames)
    {
        // Long pauses are written in blocks to keep memory small. With a block of 48000 frames,
        // 100000 frames go out as 48000, 48000 and 4000. The block is at least one frame, or the
        // loop would not advance. `frames` must not be negative, as it sizes the buffer; `append`
        // calls this for gaps above 0.
        const auto block = static_cast<std::int64_t>(std::max(1.0, std::floor(audioRate * silenceBlockSeconds)));
        const std::vector<std::int16_t> zeros(static_cast<std::size_t>(std::min(block, frames)), 0);
        while (frames > 0) {
            const auto n = std::min<std::int64_t>(frames, static_cast<std::int64_t>(zeros.size()));
            writeSamples(std::span(zeros).first(static_cast<std::size_t>(n)));
            frames -= n;
        }
    }

    // The silence that brings the file up to the chunk's time, shortened where the chunk's
    // time lies further ahead than the clock allows.
    std::int64_t gapBefore(const AudioChunk& chunk)
    {
        // A chunk without a usable time is joined on directly, with no silence.
        if (!std::isfinite(chunk.time) || chunk.time < 0) return 0;
        const double gap = std::round(chunk.time * audioRate) - static_cast<double>(audioFrames);
        // Gaps below half a chunk are taken as jitter. At 48000 Hz with 96000 frames written and
        // 4800 samples in the chunk, time 2.04 s gives a gap of 1920, under 2400, so nothing is
        // inserted; time 2.5 s gives 24000 frames of silence. A chunk that comes too early has a
        // gap of 0 or less and is simply appended.
        if (gap <= 0 || gap < static_cast<double>(chunk.samples.size() / 2)) return 0;
        // The file may not run ahead of the time elapsed since the start plus the margin. If that
        // sum is 10 s and 2 s are written, a chunk stamped 60 s gets 8 s of silence instead of 58
        // s. Without the limit one wrong time could fill the disk with silence.
        const double limit =
            std::max(0.0, std::round((sinceStart() + gapMarginSeconds) * audioRate) - static_cast<double>(audioFrames));
        if (gap <= limit) return static_cast<std::int64_t>(gap);
        appendError("Audio-Lücke von " + wholeText(gap / audioRate) + " s auf " + wholeText(limit / audioRate) +
                    " s gekürzt: Chunk-Zeit " + wholeText(chunk.time) + " s liegt hinter der Uhr");
        return static_cast<std::int64_t>(limit);
    }

    void append(const AudioChunk& chunk)
    {
        // Sound that arrives during a pause is dropped, not kept for later. When recording
        // resumes, gapBefore sees the chunk's time lying ahead of the file and fills the pause
        // with silence, so the positions in the file keep matching the chunk times.
        if (!isRecording() || audioFailed || chunk.samples.empty()) return;
        try {
            openAudioFile(chunk.sampleRate);
            // The open file has one fixed rate, and samples of another would play at the wrong
            // speed. The sound itself goes on: the next chunk at the old rate is accepted again,
            // with silence for what was dropped.
            if (chunk.sampleRate != audioRate) {
                appendError("Audio-Rate wechselte von " + wholeText(audioRate) + " auf " + wholeText(chunk.sampleRate) +
                            " Hz, Chunk verworfen");
                return;
            }
            if (const std::int64_t gap = gapBefore(chunk); gap > 0) writeSilence(gap);
            writeSamples(chunk.samples);
        } catch (const std::exception& e) {
            // One exception, from opening or writing, ends the sound for good; nothing is thrown
            // to the caller.
            failAudio(e.what());
        }
    }

    // `was` must be read before the flag is changed. A gap opens when recording stops and closes
    // when it resumes, whichever flag moved. Switch off at 60 s, scene off at 70 s, switch on at
    // 90 s and scene on at 100 s give a single gap from 60 to 100 with the reason "switch".
    void noteRecordingChange(bool was, const char* reason, double t)
    {
        if (was && !isRecording()) log.gaps.push_back({t, std::nullopt, reason});
        if (!was && isRecording() && !log.gaps.empty() && !log.gaps.back().end) log.gaps.back().end = t;
        dirty = true;
    }

    void setEnabled(bool on)
    {
        // Setting the same value again is no change and must not cause a write.
        if (on == enabledBySwitch) return;
        const bool was = isRecording();
        enabledBySwitch = on;
        noteRecordingChange(was, "switch", sinceStart());
    }

    void noteScene(Scene scene, double at)
    {
        if (finished) return;
        log.scenes.push_back({at, scene});
        const bool was = isRecording();
        // The scene is logged even if the recording state stays the same. The gap takes the
        // caller's `at`, so gap and scene carry the same time.
        enabledByScene = scene::records(scene);
        noteRecordingChange(was, "scene", at);
        dirty = true;
    }

    void record(Sentence sentence)
    {
        if (finished) return;
        const std::int64_t seq = sentence.seq;
        // A sentence that comes again under its number, for instance with more translations,
        // replaces the earlier one.
        sentences.insert_or_assign(seq, std::move(sentence));
        dirty = true;
    }

    void noteListeners(std::map<std::string, std::int64_t> counts)
    {
        if (finished) return;
        const double t = sinceStart();
        // One sample per minute, the latest winning: counts at 65 s and 118 s both fall into
        // minute 1, so the second replaces the first; 121 s starts a new entry. This bounds the
        // log however often counts arrive.
        if (!log.listeners.empty() && std::floor(log.listeners.back().time / 60) == std::floor(t / 60))
            log.listeners.back() = {t, std::move(counts)};
        else
            log.listeners.push_back({t, std::move(counts)});
        dirty = true;
    }

    void noteEngines(std::string translator, std::map<std::string, std::string> voices)
    {
        log.engines = RecordingLog::Engines{std::move(translator), std::move(voices)};
        dirty = true;
    }

    std::vector<Sentence> sortedSentences() const
    {
        // The map already runs by ascending number, so copying in its order is enough.
        std::vector<Sentence> list;
        list.reserve(sentences.size());
        for (const auto& [seq, sentence] : sentences) list.push_back(sentence);
        return list;
    }

    // Writes `bytes` as `name`; a failure gives up the reserve and tries once more. `logName`
    // names the file in the folder's own log.
    void writeText(const std::string& name, const std::string& bytes, bool marksDirty, const std::string& logName)
    {
        std::string failure;
        // Two attempts at most. If the first fails, either the sound is ended, which also gives up
        // the reserve, or the reserve alone is released. After a second failure neither is left,
        // releaseReserve returns false and the loop ends.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<int> code;
            try {
                writeFileAtomically(directory / name, bytes);
                succeeded(name);
                return;
            } catch (const WriteError& e) {
                failure = e.what();
                code = e.code();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            // Something else filled the disk while the audio still had room: the audio ends
            // here, or it would take the reserve within a minute and the text of the rest of the
            // service would find no room.
            if (code && audioFile && !audioFailed) {
                // The sound is stopped for a WriteError that carries a code. Other exceptions say
                // nothing about the disk and leave it running.
                failAudio(writeFailureReason(*code));
                continue;
            }
            if (!releaseReserve()) break;
        }
        // Both ways are needed: the folder's log keeps each failure with its time, while `failed`
        // tells the outside once per file.
        appendError(logName + " konnte nicht geschrieben werden: " + failure, marksDirty);
        failed(name, "Aufnahme: " + name + " nicht geschrieben (" + failure + ")");
    }

    void writeFile(const char* name, const JSON& value)
    {
        std::string bytes;
        try {
            // Encoding is separate from writing, because no free room would help a value that
            // cannot be encoded. Such a failure goes into the log alone, and the file of the last
            // checkpoint stays as it is.
            bytes = recordingFileText(value);
        } catch (const std::exception& e) {
            appendError(std::string(name) + " konnte nicht geschrieben werden: " + e.what(), false);
            return;
        }
        writeText(name, bytes, false, name);
    }

    void writeTranscript()
    {
        JSON list = JSON::array();
        try {
            // One sentence that cannot be converted stops the whole file, so the transcript on
            // disk is never replaced by one with a sentence missing.
            for (const auto& [seq, sentence] : sentences) list.push_back(JSON(sentence));
        } catch (const std::exception& e) {
            appendError(std::string("transcript.json konnte nicht geschrieben werden: ") + e.what(), false);
            return;
        }
        writeFile("transcript.json", list);
    }

    void writeSessionLog()
    {
        // The summary fields are worked out anew at each write. Languages are those listened to or
        // translated into, sorted and without duplicates: listeners of "en" and "fa" and
        // translations into "en" and "uk" give en, fa, uk. The source language is not added,
        // unlike in writeSubtitles.
        std::set<std::string> codes;
        for (const auto& sample : log.listeners)
            for (const auto& [code, count] : sample.counts) codes.insert(code);
        for (const auto& [seq, sentence] : sentences)
            for (const auto& [code, text] : sentence.translations) codes.insert(code);
        log.languages.assign(codes.begin(), codes.end());
        log.audioSeconds = audioSeconds();
        log.audioBitRate = audioBitRate;
        log.sentenceCount = static_cast<std::int64_t>(sentences.size());
        JSON value;
        try {
            value = JSON(log);
        } catch (const std::exception& e) {
            appendError(std::string("session.json konnte nicht geschrieben werden: ") + e.what(), false);
            return;
        }
        writeFile("session.json", value);
    }

    void writeSubtitles()
    {
        // The spoken languages are included here, so the source text gets its own file too. Each
        // code is handled by itself: one that fails is logged and the rest are still written.
        std::set<std::string> codes;
        for (const auto& [seq, sentence] : sentences) {
            codes.insert(sentence.source.rawValue);
            for (const auto& [code, text] : sentence.translations) codes.insert(code);
        }
        const std::vector<Sentence> list = sortedSentences();
        for (const auto& code : codes) {
            // A code comes from a sentence and becomes part of a file name.
            if (!subtitleCodeSafe(code)) {
                appendError("WebVTT " + code + " konnte nicht geschrieben werden: ungültiger Sprachcode");
                continue;
            }
            std::string bytes;
            try {
                bytes = WebVTT::render(list, code);
            } catch (const std::exception& e) {
                appendError("WebVTT " + code + " konnte nicht geschrieben werden: " + e.what());
                continue;
            }
            writeText("transcript." + code + ".vtt", bytes, true, "WebVTT " + code);
        }
    }

    bool checkpoint()
    {
        // False means finished, and is what stops scheduleCheckpoint from waiting again.
        if (finished) return false;
        if (dirty) {
            // The transcript goes first, so an error in writing it is already part of the
            // session.json that follows.
            writeTranscript();
            writeSessionLog();
            dirty = false;
        }
        return true;
    }

    void finish()
    {
        // A second call does nothing, so the end time and the files of the first one stand.
        if (finished) return;
        finished = true;
        // A recording that ends while paused would otherwise leave its last gap open.
        if (!log.gaps.empty() && !log.gaps.back().end) log.gaps.back().end = sinceStart();
        log.finishedAt = clock->now();
        if (auto file = std::move(audioFile)) {
            try {
                file->close();
            } catch (const std::exception& e) {
                // The text files are still written below; a failed close costs the sound alone.
                audioFailed = true;
                appendError(std::string("Audio-Datei konnte nicht geschrieben werden: ") + e.what());
                failed("audio.m4a", std::string("Aufnahme: audio.m4a nicht abgeschlossen (") + e.what() + ")");
            }
        }
        // The last files get the room kept for them; no reserve stays behind in the folder.
        releaseReserve();
        writeTranscript();
        writeSubtitles();
        // Last on purpose: errors from closing the sound, from the transcript and from the
        // subtitles are in the log by now.
        writeSessionLog();
    }
};

// Not a coroutine itself (g++ 12 co_await temporaries, CONTRIBUTING.md).
template <class F> auto ServiceFolderRecorder::onQueue(F step) -> asio::awaitable<decltype(step())>
{
    using R = decltype(step());
    // The step runs on the queue's executor and its result, or its exception, comes back to the
    // awaiting caller. Steps run one after another, which is what protects State. The callers'
    // steps capture `this`, so the recorder has to be kept alive until the await is over.
    return asio::co_spawn(
        queue_.executor(), [step = std::move(step)]() mutable -> asio::awaitable<R> { co_return step(); },
        asio::use_awaitable);
}

ServiceFolderRecorder::ServiceFolderRecorder(fs::path directory, double startedAt, Options options)
    : directory_(std::move(directory)), clock_(options.clock ? options.clock : std::make_shared<SteadyWallClock>()),
      state_(std::make_unique<State>()), queue_("KelvaneLive.SessionRecorder"),
      cueQueue_("KelvaneLive.SessionRecorder.cues"), checkpointTimer_(queue_.context()),
      checkpointSeconds_(options.checkpointSeconds)
{
    // Written directly, without the queue, because no step can exist yet. `startedAt` has to be on
    // the same time scale as the clock, since sinceStart subtracts one from the other.
    state_->directory = directory_;
    state_->clock = clock_;
    state_->startedAt = startedAt;
    state_->log.startedAt = startedAt;
    state_->openAudio = options.openAudio ? std::move(options.openAudio) : RecordingAudioOpener(&AACFileWriter::open);
}

std::shared_ptr<ServiceFolderRecorder> ServiceFolderRecorder::create(const fs::path& folder, double startedAt,
                                                                     Options options)
{
    const std::string base = directoryName(startedAt);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw RecorderError(RecorderError::Kind::cannotCreateDirectory,
                            "Aufnahme-Ordner nicht anlegbar: " + writeFailureReason(ec.value()));
    removeAbandonedReserves(folder);
    fs::path candidate = folder / base;
    // create_directory reports an existing item as "not created", so two recorders of one
    // minute never share a folder.
    for (int counter = 2;; ++counter) {
        // symlink_status does not follow links, so even a dangling link counts as taken. If the
        // plain name exists, "-2" is tried, then "-3", up to "-10000".
        const bool taken = fs::exists(fs::symlink_status(candidate, ec));
        if (!taken && fs::create_directory(candidate, ec)) break;
        if (ec && !taken)
            throw RecorderError(RecorderError::Kind::cannotCreateDirectory,
                                "Aufnahme-Ordner nicht anlegbar: " + writeFailureReason(ec.value()));
        if (counter > 10000) throw RecorderError(RecorderError::Kind::cannotCreateDirectory, "kein freier Name");
        candidate = folder / (base + "-" + std::to_string(counter));
    }
    std::shared_ptr<ServiceFolderRecorder> recorder(
        new ServiceFolderRecorder(std::move(candidate), startedAt, std::move(options)));
    // Started here and not in the constructor, because weak_from_this needs the shared_ptr to
    // exist. Going through the queue keeps the timer on the one thread of control that uses it.
    recorder->queue_.post([weak = recorder->weak_from_this()] {
        if (auto self = weak.lock()) self->scheduleCheckpoint();
    });
    return recorder;
}

RecorderFactory ServiceFolderRecorder::factory(Options options)
{
    // The options are captured by value, so the factory may outlive the caller's and can be used
    // for several services.
    return [options](const fs::path& folder, double startedAt) -> SessionRecorderPtr {
        return create(folder, startedAt, options);
    };
}

ServiceFolderRecorder::~ServiceFolderRecorder()
{
    // Cue lines still waiting are written before the queues go down. `finish` is not called here:
    // a recorder dropped without it leaves the text of its last checkpoint and no subtitles.
    flushCues();
    queue_.shutdown();
    cueQueue_.shutdown();
    // A recorder dropped without its finish leaves no reserve behind.
    state_->releaseReserve();
}

void ServiceFolderRecorder::scheduleCheckpoint()
{
    // The next wait begins after a checkpoint is done, so slow writes never pile up checkpoints.
    checkpointTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(checkpointSeconds_)));
    // Only a weak reference waits, so the checkpoints never keep a finished session's
    // recorder alive; a failed wait just starts the next one.
    checkpointTimer_.async_wait([weak = weak_from_this()](const boost::system::error_code&) {
        auto self = weak.lock();
        if (!self || !self->state_->checkpoint()) return;
        self->scheduleCheckpoint();
    });
}

void ServiceFolderRecorder::reportFailuresTo(FailureReports reports)
{
    // Handed over on the queue, as State uses the reports there. A failure from before this step
    // is not repeated to the new receiver.
    queue_.post([weak = weak_from_this(), reports = std::move(reports)]() mutable {
        if (auto self = weak.lock()) self->state_->reports = std::move(reports);
    });
}

asio::awaitable<void> ServiceFolderRecorder::append(AudioChunk chunk)
{
    return onQueue([this, chunk = std::move(chunk)] { state_->append(chunk); });
}

asio::awaitable<void> ServiceFolderRecorder::record(Sentence sentence)
{
    return onQueue([this, sentence = std::move(sentence)]() mutable { state_->record(std::move(sentence)); });
}

asio::awaitable<void> ServiceFolderRecorder::noteError(std::string message)
{
    return onQueue([this, message = std::move(message)]() mutable { state_->appendError(std::move(message)); });
}

asio::awaitable<void> ServiceFolderRecorder::noteScene(Scene scene, double at)
{
    return onQueue([this, scene, at] { state_->noteScene(scene, at); });
}

asio::awaitable<void> ServiceFolderRecorder::setEnabled(bool on)
{
    return onQueue([this, on] { state_->setEnabled(on); });
}

asio::awaitable<void> ServiceFolderRecorder::noteListeners(std::map<std::string, std::int64_t> counts)
{
    return onQueue([this, counts = std::move(counts)]() mutable { state_->noteListeners(std::move(counts)); });
}

asio::awaitable<void> ServiceFolderRecorder::noteEngines(std::string translator,
                                                         std::map<std::string, std::string> voices)
{
    return onQueue([this, translator = std::move(translator), voices = std::move(voices)]() mutable {
        state_->noteEngines(std::move(translator), std::move(voices));
    });
}

asio::awaitable<void> ServiceFolderRecorder::finish()
{
    return onQueue([this] { state_->finish(); });
}

asio::awaitable<bool> ServiceFolderRecorder::checkpoint()
{
    return onQueue([this] { return state_->checkpoint(); });
}

asio::awaitable<bool> ServiceFolderRecorder::isRecording()
{
    return onQueue([this] { return state_->isRecording(); });
}

asio::awaitable<double> ServiceFolderRecorder::audioSeconds()
{
    return onQueue([this] { return state_->audioSeconds(); });
}

asio::awaitable<RecordingLog> ServiceFolderRecorder::sessionLog()
{
    // A copy, which the caller can read without the queue. Languages, audio length and sentence
    // count in it date from the last write of session.json; `audioSeconds` gives the current
    // length.
    return onQueue([this] { return state_->log; });
}

asio::awaitable<void> ServiceFolderRecorder::purgeOlderThan(std::int64_t days)
{
    return onQueue([this, days] {
        // 0 keeps every recording: deleting all but today's is never what an empty field meant.
        if (days <= 0) return;
        try {
            // Looks through the folder that holds this recording's own. A failure is noted in the
            // log and does not disturb the recording.
            purge(directory_.parent_path(), days, clock_->now());
        } catch (const std::exception& e) {
            state_->appendError(std::string("Alte Aufzeichnungen nicht gelöscht: ") + e.what());
        }
    });
}

void ServiceFolderRecorder::queueCueLine(JSON line)
{
    // The step captures copies and not the recorder, and runs on its own queue, so a slow audio or
    // transcript write does not hold cues up. "t" is the clock at the moment of writing; the time
    // of the cue in the service is "sitzung".
    cueQueue_.post([path = directory_ / "cues.jsonl", clock = clock_, line = std::move(line)]() mutable {
        try {
            line["t"] = recorderRounded(clock->now(), 3);
            // A line that cannot be written is lost; the cue itself went out already.
            appendCueBytes(path, json::withEscapedSlashes(json::dump(line)) + '\n');
        } catch (const std::exception&) {
            // An unencodable cue (a non-finite number) is dropped the same way.
        }
    });
}

void ServiceFolderRecorder::noteCue(const Cue& cue, double sessionTime)
{
    if (!std::isfinite(sessionTime)) return;
    JSON line = JSON::object();
    line["sitzung"] = recorderRounded(sessionTime, 2);
    try {
        // Converted on the caller's side, so the queue owns a finished value and never refers to
        // the cue.
        line["cue"] = JSON(cue);
    } catch (const std::exception&) {
        return;
    }
    queueCueLine(std::move(line));
}

void ServiceFolderRecorder::noteShown(std::string id, std::optional<std::string> part,
                                      std::optional<double> assistantTime, double sessionTime)
{
    if (!std::isfinite(sessionTime)) return;
    JSON inner = JSON::object();
    inner["id"] = std::move(id);
    if (part) inner["teil"] = std::move(*part);
    // A time that is missing or not finite is left out and the line is still written. This "t" is
    // the assistant's and sits inside "gezeigt", apart from the "t" that queueCueLine adds
    // outside.
    if (assistantTime && std::isfinite(*assistantTime)) inner["t"] = recorderRounded(*assistantTime, 3);
    JSON line = JSON::object();
    line["sitzung"] = recorderRounded(sessionTime, 2);
    line["gezeigt"] = std::move(inner);
    queueCueLine(std::move(line));
}

void ServiceFolderRecorder::flushCues() { cueQueue_.drain(); }

std::string ServiceFolderRecorder::directoryName(double startedAt) { return recordingfolder::name(startedAt); }

std::optional<double> ServiceFolderRecorder::date(std::string_view directoryName)
{
    // Reads back what directoryName made, including the counter from 2 upwards that `create`
    // appends. Names that are no recording give nothing, and `purge` leaves them alone.
    return recordingfolder::date(directoryName, recordingfolder::Counter::fromTwo);
}

std::vector<fs::path> ServiceFolderRecorder::purge(const fs::path& folder, std::int64_t days, double now)
{
    std::vector<fs::path> deleted;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return deleted;
    // Links are resolved before the comparison below; otherwise a link to the home folder or the
    // root would get past it.
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec) throw std::runtime_error(ec.message());
    std::optional<fs::path> home;
    if (const char* h = std::getenv("HOME"); h && *h) home = fs::weakly_canonical(h, ec);
    if (resolved == resolved.root_path() || (home && resolved == *home))
        throw std::runtime_error("Aufnahme-Ordner " + resolved.string() + " ist kein eigener Ordner, nichts gelöscht");
    // For 30 days the cutoff lies 2592000 s before `now`; a recording begun exactly then is kept.
    // Zero or negative days are not caught here, that is up to the caller, as purgeOlderThan does.
    const double cutoff = now - static_cast<double>(days) * 86400.0;
    fs::directory_iterator it(resolved, ec);
    if (ec) throw std::runtime_error(ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw std::runtime_error(ec.message());
        std::error_code kind;
        // The entry itself, never what a link points to.
        const fs::file_status status = it->symlink_status(kind);
        if (kind || !fs::is_directory(status)) continue;
        // The age comes from the folder's name, not from file times, which copying or opening
        // could change. Folders with other names are passed over whatever their age.
        const auto started = date(it->path().filename().string());
        if (!started || *started >= cutoff) continue;
        fs::remove_all(it->path(), ec);
        // The first folder that cannot be removed ends the run; those deleted before it stay
        // deleted.
        if (ec) throw std::runtime_error(it->path().filename().string() + ": " + ec.message());
        deleted.push_back(it->path());
    }
    return deleted;
}

} // namespace kelvane

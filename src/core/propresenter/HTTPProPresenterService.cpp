/*
 * Follows a ProPresenter host over HTTP and turns what it reports into events, a status snapshot
 * and a slide context. A poll loop and a status stream both lead to pollStep, which reads the
 * slide index, then the playlist, and after a pass without failure the countdown. The coroutines
 * that touch shared state enter one strand, so the status, the caches and the active slide need no
 * locks. Other work can still run on that strand while a step waits for the host, so flags and
 * generation numbers keep overlapping and outdated work apart. start launches the loop; stop and a
 * changed endpoint retire both tasks.
 */
#include "core/propresenter/HTTPProPresenterService.hpp"

#include <algorithm>
#include <cmath>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/ProPresenterShortError.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Counted in graphemes over the joined verses. The first verse is exempt and stays whole even when
// it is longer.
constexpr std::size_t ppVerseJoinLimit = 800;
constexpr std::size_t ppKurztextLimit = 120;
// Seconds that must pass between two countdown readings. pollStep also runs on stream updates,
// which can follow each other faster than the poll interval.
constexpr double ppCountdownGate = 0.9;
// Seconds during which a route that the host does not offer is left alone, so that it is not asked
// for again on each pass.
constexpr double ppUnsupportedPause = 60;
constexpr double ppTimerKindsEvery = 60;

// Counts seconds from an arbitrary starting point and does not jump when the system time is
// corrected. It measures intervals, while wall_ stamps the times that readers get to see.
class PPSteadyClock final : public Clock {
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

// An exception_ptr shows its type only when it is thrown again, so this helper and the next three
// sort errors by catch clause. The pointer must not be null, because rethrowing a null one is
// undefined.
bool ppCancelled(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        return e.code() == asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

// Tells an error of the ProPresenter client from a failure of the network or the system. pollStep
// takes such an error as a sign that the host did answer, unless ppTooLarge holds as well.
bool ppIsOwnError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProPresenterError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// An answer without end or beyond what a route holds: the host is faulty, and a link that only
// gets such answers is not connected.
bool ppTooLarge(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProPresenterError& e) {
        return e.kind() == ProPresenterError::Kind::tooLarge;
    } catch (...) {
        return false;
    }
}

// These three codes are read as "the host does not have this route" and start a pause. Another
// failure, such as a timeout, leaves the route to be tried at the next reading.
bool ppUnsupported(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProPresenterError& e) {
        return e.isHTTP(400) || e.isHTTP(404) || e.isHTTP(405);
    } catch (...) {
        return false;
    }
}

// The boundaries include the start and the end of the text, so three characters give four offsets
// and a length of 3. Empty text must still yield one offset, or the unsigned subtraction would
// wrap.
std::size_t ppLength(std::string_view text) { return text::graphemeBoundaries(text).size() - 1; }

std::string ppCut(std::string_view text, std::size_t graphemes)
{
    const auto bounds = text::graphemeBoundaries(text);
    // bounds[graphemes] is the byte offset just behind the last character to keep, so the cut
    // cannot split a multi-byte character or a combined emoji.
    if (bounds.size() - 1 <= graphemes) return std::string(text);
    return std::string(text.substr(0, bounds[graphemes]));
}

// One line of at most 120 characters: the slide's lines trimmed, the empty ones dropped.
std::string ppKurztext(std::string_view text)
{
    std::string joined;
    std::size_t start = 0;
    // The comparison includes the end of the text, so empty text and the rest behind a final
    // newline get one harmless round with an empty line. For example, "Amazing grace\n\n how sweet
    // " becomes "Amazing grace · how sweet".
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const auto line =
            text::trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty()) {
            if (!joined.empty()) joined += " · ";
            joined += line;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return ppCut(joined, ppKurztextLimit);
}

// The song-part names a group may carry ("Verse 2", "Pre-Chorus", "Zwischenspiel").
std::optional<std::string> ppSongPart(std::string_view group)
{
    // Entries must be in folded form, lower case with single blanks, because the lookup at the end
    // is an exact match on the whole name.
    static const std::set<std::string> parts{
        "verse",        "vers",       "strophe", "chorus", "refrain",   "pre chorus", "prechorus",
        "post chorus",  "bridge",     "tag",     "intro",  "outro",     "ending",     "interlude",
        "instrumental", "turnaround", "vamp",    "hook",   "breakdown", "coda",       "zwischenspiel"};
    const std::string folded = text::lower(RunningOrder::fold(group));
    std::string kept;
    std::size_t start = 0;
    while (start <= folded.size()) {
        const auto end = folded.find(' ', start);
        const auto word =
            std::string_view(folded).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Words made of digits are dropped, so "Verse 1" and "Verse 2" both become "verse" and
        // ppIsSong counts them as one part.
        const bool digits =
            !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!word.empty() && !digits) {
            if (!kept.empty()) kept += ' ';
            kept += word;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (parts.contains(kept)) return kept;
    return std::nullopt;
}

// A slide belongs to a song when its own group is a song part, or when the presentation's groups
// name at least two different parts. A group "Title" next to "Verse 1" and "Chorus" therefore
// counts as song, while next to "Verse 1" and "Verse 2" it does not, since both give the single
// part "verse".
bool ppIsSong(std::string_view group, const std::vector<std::string>& groupNames)
{
    if (ppSongPart(group)) return true;
    std::set<std::string> distinct;
    for (const auto& g : groupNames)
        if (auto part = ppSongPart(g)) distinct.insert(*part);
    return distinct.size() > 1;
}

// Compares the passage alone and leaves out the matched text, so one verse written in two ways
// counts as the same passage.
bool ppSamePassage(const BibleReference& a, const BibleReference& b)
{
    return a.book == b.book && a.chapter == b.chapter && a.verseStart == b.verseStart && a.verseEnd == b.verseEnd;
}

// Removes each occurrence of the reference and then the blanks and punctuation around what is
// left. An empty result tells resolveSlideText that the slide shows nothing but the reference, as
// with "(Joh 3,16)", where just the brackets remain and are trimmed.
std::string ppStripReference(std::string text, const std::string& matched)
{
    // An empty search string is found at each position and erases nothing, so without this check
    // the loop would not end.
    if (!matched.empty())
        for (auto at = text.find(matched); at != std::string::npos; at = text.find(matched, at))
            text.erase(at, matched.size());
    return std::string(text::trimIf(
        text, [](char32_t c) { return text::isWhitespace(c) || c == '\n' || c == '\r' || text::isPunctuation(c); }));
}

} // namespace

// Objects must be created here, because enter and the tasks use shared_from_this and
// weak_from_this, which need a shared_ptr as owner. The event channel is bounded and favours the
// newest entries, so a slow reader loses old events and does not hold up polling.
std::shared_ptr<HTTPProPresenterService> HTTPProPresenterService::make(ProPresenterServiceOptions options,
                                                                       Dependencies deps)
{
    auto events =
        AsyncStream<ProPresenterEvent>::makeStream(AsyncStream<ProPresenterEvent>::Buffering::newest(eventBuffer));
    return std::shared_ptr<HTTPProPresenterService>(
        new HTTPProPresenterService(std::move(options), std::move(deps), std::move(events)));
}

// Some members are built from others: endpoint_ from options_, client_ from endpoint_, both tasks
// from strand_. C++ initialises in the order of declaration, so the class must declare the sources
// first. No task is started here, since weak_from_this gives nothing until a shared_ptr owns the
// object.
HTTPProPresenterService::HTTPProPresenterService(ProPresenterServiceOptions options, Dependencies deps,
                                                 EventChannel events)
    : options_(std::move(options)), executor_(deps.executor), strand_(asio::make_strand(deps.executor)),
      bibles_(std::move(deps.bibles)), ocr_(std::move(deps.ocr)), nameTagger_(std::move(deps.nameTagger)),
      wall_(std::move(deps.wall)), monotonic_(std::move(deps.monotonic)), events_(std::move(events.first)),
      continuation_(std::move(events.second)), endpoint_(options_.endpoint), client_(endpoint_),
      mappingStore_(options_.mappingURL), tracker_(std::chrono::duration<double>(options_.pollInterval),
                                                   std::chrono::duration<double>(options_.retryDelay)),
      pollTask_(strand_), streamTask_(strand_)
{
    try {
        mappingStore_.load();
    } catch (const std::exception&) {
        // The store has logged it; the link starts with no mapping.
    }
    // Both fallbacks must be in place before monotonicNow is called below, because it dereferences
    // the clock.
    if (!wall_) wall_ = std::make_shared<WallClock>();
    if (!monotonic_) monotonic_ = std::make_shared<PPSteadyClock>();
    status_.host = endpoint_.host;
    status_.port = endpoint_.port;
    // The retry time starts as already due, so the first pass that reaches the host can open the
    // stream at once.
    streamRetryAt_ = monotonicNow();
}

// Runs a step on the strand and hands its result or exception back to the caller. The self pointer
// lives in this coroutine's frame and keeps the service alive until the step has ended, even if
// the caller's own pointer goes away meanwhile. It is taken when the result is awaited, not when
// enter is called.
template <class T> asio::awaitable<T> HTTPProPresenterService::enter(asio::awaitable<T> step)
{
    auto self = shared_from_this();
    auto spawned = enterStrand(strand_, std::move(step));
    if constexpr (std::is_void_v<T>) {
        co_await std::move(spawned);
    } else {
        co_return co_await std::move(spawned);
    }
}

// Hands the stream over by move, and the emptied optional records that it is gone. This call does
// not enter the strand, so callers must not run it twice at the same time.
AsyncStream<ProPresenterEvent> HTTPProPresenterService::events()
{
    if (!events_) {
        // Only one reader: a second one gets a stream that has already ended.
        auto [stream, continuation] = AsyncStream<ProPresenterEvent>::makeStream();
        continuation.finish();
        return std::move(stream);
    }
    auto stream = std::move(*events_);
    // A moved-from optional still counts as filled. Without the reset a second caller would get
    // the emptied stream and not the finished one.
    events_.reset();
    return stream;
}

double HTTPProPresenterService::monotonicNow() const { return monotonic_->now(); }

template <class E> void HTTPProPresenterService::emit(E e) { continuation_.yield(ProPresenterEvent{std::move(e)}); }

void HTTPProPresenterService::log(LogLevel level, std::string message)
{
    emit(ProPresenterEvent::Log{level, std::move(message)});
}

std::string HTTPProPresenterService::shortText(std::exception_ptr error) const
{
    return ProPresenterShortError::shortText(std::move(error), endpoint_.host, endpoint_.port);
}

// Joins the UUID in upper case with the index, so "ab-1" and 3 give "AB-1#3" however the host
// writes the UUID. The "#" closes the UUID, which lets updateActiveSlide erase one presentation's
// entries by prefix.
std::string HTTPProPresenterService::slideKey(std::string_view presentationUUID, std::int64_t index)
{
    return text::upper(presentationUUID) + "#" + std::to_string(index);
}

// Decides which stream updates are worth an immediate pass: those about the live slide, the
// presentation or the playlist.
bool HTTPProPresenterService::isRelevantUpdate(std::string_view url)
{
    const std::string lowered = text::lower(url);
    for (std::string_view path : {"presentation/slide_index", "presentation/active", "presentation/current",
                                  "playlist/active", "playlist/focused", "playlist/current"}) {
        if (lowered == path) return true;
        // The path may follow a prefix, but just behind a slash. In "v1/playlist/active" the path
        // takes 15 of 18 characters, so position 2 is checked and holds the slash. The size
        // comparison comes first and keeps that position from going below zero.
        if (lowered.size() > path.size() && lowered.ends_with(path) && lowered[lowered.size() - path.size() - 1] == '/')
            return true;
    }
    return false;
}

// Lifecycle.

void HTTPProPresenterService::startOnStrand()
{
    // A second start while the loop is marked as running does nothing, so two loops cannot poll
    // side by side.
    if (pollRunning_) return;
    pollRunning_ = true;
    streamRetryAt_ = monotonicNow();
    pollTask_.spawn(pollLoop(weak_from_this()), "ProPresenter-Abfrage");
}

// Retires the loop and the stream and leaves the caches as they are, so a later start can go on
// with them. It contains no wait, so no other step on the strand sees a half-stopped service.
void HTTPProPresenterService::stopOnStrand()
{
    pollTask_.cancelAll();
    pollRunning_ = false;
    streamTask_.cancelAll();
    streamRunning_ = false;
    // A stream loop that still gets to run after its cancellation sees the new number and leaves
    // the flags and the retry time alone.
    ++streamGeneration_;
    // Stopping is recorded as a failure. If the tracker thereby reports the link as lost, readers
    // get a Connection event; the status says disconnected in either case.
    if (tracker_.recordFailure()) connectionChanged(false);
    status_.connected = false;
}

asio::awaitable<void> HTTPProPresenterService::start()
{
    // The lambda captures nothing and takes the service as a parameter: parameters are kept in the
    // coroutine frame, while captures would stay in the lambda object. The other entry points are
    // built the same way.
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<void> {
        self->startOnStrand();
        co_return;
    };
    auto entered = enter(step(this));
    co_await std::move(entered);
}

asio::awaitable<void> HTTPProPresenterService::stop()
{
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<void> {
        self->stopOnStrand();
        co_return;
    };
    auto entered = enter(step(this));
    co_await std::move(entered);
}

asio::awaitable<void> HTTPProPresenterService::setEndpoint(ProPresenterEndpoint endpoint)
{
    auto step = [](HTTPProPresenterService* self, ProPresenterEndpoint next) -> asio::awaitable<void> {
        // Setting the endpoint that is already in use must not drop the link or empty the caches.
        if (next.host == self->endpoint_.host && next.port == self->endpoint_.port) co_return;
        // Has to be read before stopOnStrand, which clears the flag. A service that was not
        // polling stays stopped after the change.
        const bool started = self->pollRunning_;
        self->stopOnStrand();
        self->endpoint_ = next;
        self->client_ = ProPresenterClient(next);
        // What follows was learned from the old host, including the pauses for unsupported routes,
        // which the new host may well offer. The playlist mapping, the automation settings and the
        // slide context do not depend on the link and are kept.
        self->cachedPresentations_.clear();
        self->cachedPlaylists_.clear();
        self->ocrCache_.clear();
        self->liveImage_.reset();
        self->countdownDetection_ = CountdownDetection{};
        self->status_.countdown.reset();
        self->status_.timerNames.clear();
        self->timersUnsupportedUntil_.reset();
        self->transportUnsupportedUntil_.reset();
        // Belongs to the fresh CountdownDetection above, whose timer kinds are empty. With the old
        // time kept, the kinds of the new host could stay unread for up to a minute.
        self->timerKindsAt_.reset();
        self->activeUUID_.reset();
        self->activeIndex_.reset();
        self->activeRawText_.reset();
        self->presentationStale_ = false;
        self->streamError_.reset();
        self->status_.host = next.host;
        self->status_.port = next.port;
        if (started) self->startOnStrand();
        co_return;
    };
    auto entered = enter(step(this, std::move(endpoint)));
    co_await std::move(entered);
}

asio::awaitable<void> HTTPProPresenterService::setAutomation(bool scenes, bool speakers)
{
    auto step = [](HTTPProPresenterService* self, bool s, bool p) -> asio::awaitable<void> {
        self->automation_.scenesEnabled = s;
        self->automation_.speakersEnabled = p;
        co_return;
    };
    auto entered = enter(step(this, scenes, speakers));
    co_await std::move(entered);
}

// The status shows the override at once. applyPlaylist clears it when a trigger fires, and on a
// playlist change without trigger it copies the automation's own flag.
asio::awaitable<void> HTTPProPresenterService::manualChange()
{
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<void> {
        self->automation_.manualChange();
        self->status_.manualOverride = true;
        co_return;
    };
    auto entered = enter(step(this));
    co_await std::move(entered);
}

// The answer is a copy taken on the strand, so the caller can read it at leisure while polling
// goes on changing the original.
asio::awaitable<ProPresenterStatus> HTTPProPresenterService::currentStatus()
{
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<ProPresenterStatus> { co_return self->status_; };
    auto entered = enter(step(this));
    co_return co_await std::move(entered);
}

asio::awaitable<std::optional<SlideContext>> HTTPProPresenterService::currentContext()
{
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<std::optional<SlideContext>> {
        co_return self->context_;
    };
    auto entered = enter(step(this));
    co_return co_await std::move(entered);
}

// Takes over a finished context without reading from the host. It updates the same counters as
// buildContext but emits no ContextReady event.
asio::awaitable<void> HTTPProPresenterService::adopt(SlideContext context)
{
    auto step = [](HTTPProPresenterService* self, SlideContext c) -> asio::awaitable<void> {
        self->status_.preparedCount = c.slideCount();
        self->status_.preparedVerses = static_cast<std::int64_t>(c.preparedVerses.size());
        self->status_.lastContextUpdate = c.createdAt;
        // Moved last, because the lines above still read from the same object.
        self->context_ = std::move(c);
        co_return;
    };
    auto entered = enter(step(this, std::move(context)));
    co_await std::move(entered);
}

// Takes effect with the next buildContext that gets no playlist IDs. An entry may be the name or
// the ID of a library.
asio::awaitable<void> HTTPProPresenterService::setContextLibraries(std::vector<std::string> libraries)
{
    auto step = [](HTTPProPresenterService* self, std::vector<std::string> l) -> asio::awaitable<void> {
        self->contextLibraries_ = std::move(l);
        co_return;
    };
    auto entered = enter(step(this, std::move(libraries)));
    co_await std::move(entered);
}

asio::awaitable<PlaylistMapping> HTTPProPresenterService::mapping()
{
    auto step = [](HTTPProPresenterService* self) -> asio::awaitable<PlaylistMapping> {
        co_return self->mappingStore_.mapping();
    };
    auto entered = enter(step(this));
    co_return co_await std::move(entered);
}

asio::awaitable<void> HTTPProPresenterService::updateMapping(PlaylistMapping mapping)
{
    auto step = [](HTTPProPresenterService* self, PlaylistMapping m) -> asio::awaitable<void> {
        self->mappingStore_.replace(m);
        co_return;
    };
    auto entered = enter(step(this, std::move(mapping)));
    co_await std::move(entered);
}

asio::awaitable<std::vector<ProPresenterPlaylist>> HTTPProPresenterService::playlists(bool reload)
{
    auto step = [](HTTPProPresenterService* self, bool again) -> asio::awaitable<std::vector<ProPresenterPlaylist>> {
        // An empty cache counts as not read, so a host without playlists is asked again on each
        // call. If the request fails, the error goes to the caller and the old cache stays.
        if (!again && !self->cachedPlaylists_.empty()) co_return self->cachedPlaylists_;
        // The request runs on a copy, because setEndpoint may replace client_ while this step is
        // waiting. The other requests in this service follow the same pattern.
        auto client = self->client_;
        auto fetched = co_await client.playlists();
        self->cachedPlaylists_ = fetched;
        co_return fetched;
    };
    auto entered = enter(step(this, reload));
    co_return co_await std::move(entered);
}

asio::awaitable<std::string> HTTPProPresenterService::thumbnail(std::int64_t index, int quality)
{
    auto step = [](HTTPProPresenterService* self, std::int64_t i, int q) -> asio::awaitable<std::string> {
        auto client = self->client_;
        if (self->activeUUID_) {
            const std::string key = slideKey(*self->activeUUID_, i);
            // The picture fetched for text recognition is served as it is, whatever quality was
            // asked for, which saves a second request for the live slide.
            if (self->liveImage_ && self->liveImage_->key == key) co_return self->liveImage_->data;
            // Copied before the wait, since a poll may replace activeUUID_ while the host is
            // preparing the picture.
            const std::string uuid = *self->activeUUID_;
            co_return co_await client.thumbnail(uuid, i, q);
        }
        co_return co_await client.activeThumbnail(i, q);
    };
    auto entered = enter(step(this, index, quality));
    co_return co_await std::move(entered);
}

asio::awaitable<std::vector<GlossarySuggestion>> HTTPProPresenterService::suggestions(std::set<std::string> existing)
{
    auto step = [](HTTPProPresenterService* self,
                   std::set<std::string> terms) -> asio::awaitable<std::vector<GlossarySuggestion>> {
        if (!self->context_) co_return std::vector<GlossarySuggestion>{};
        co_return self->context_->glossarySuggestions(terms, self->nameTagger_);
    };
    auto entered = enter(step(this, std::move(existing)));
    co_return co_await std::move(entered);
}

// Emptied as a whole when full: a long service shows many presentations, and only the live one
// is needed again soon.
void HTTPProPresenterService::cachePresentation(const std::string& key, const ProPresenterPresentation& presentation)
{
    // Overwriting a known key does not make the map grow, so it does not trigger the emptying. A
    // new key that meets a full map starts again with one entry.
    if (!cachedPresentations_.contains(key) && cachedPresentations_.size() >= presentationCacheLimit)
        cachedPresentations_.clear();
    cachedPresentations_[key] = presentation;
}

// Compares the sentence with the verses prepared for the context and not with whole Bibles, so
// there is no match until a context has been built or adopted.
asio::awaitable<std::optional<VerseMatch>> HTTPProPresenterService::matchSentence(std::string sentence)
{
    auto step = [](HTTPProPresenterService* self, std::string text) -> asio::awaitable<std::optional<VerseMatch>> {
        if (!self->context_) co_return std::nullopt;
        co_return BibleStore::match(text, self->context_->preparedVerses, BibleStore::matchThreshold);
    };
    auto entered = enter(step(this, std::move(sentence)));
    co_return co_await std::move(entered);
}

// Works on its own client and stays off the strand, so trying out an endpoint does not touch the
// running link, the status or the caches. The variant holds the version on success and a short
// error text on failure.
asio::awaitable<std::variant<ProPresenterVersion, std::string>> HTTPProPresenterService::testConnection(
    ProPresenterEndpoint endpoint)
{
    ProPresenterClient client(endpoint);
    std::exception_ptr failure;
    try {
        auto version = co_await client.version();
        co_return version;
    } catch (const boost::system::system_error& e) {
        // A cancelled test has to reach the caller as a cancellation and not as a text that looks
        // like a connection problem.
        if (e.code() == asio::error::operation_aborted) throw;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    co_return ProPresenterShortError::shortText(failure, endpoint.host, endpoint.port);
}

// Must be called just when the tracker reports a change, otherwise readers get repeated events.
// For a loss, lastError should be set beforehand, as pollStep does; without it the message says
// "getrennt".
void HTTPProPresenterService::connectionChanged(bool connected)
{
    status_.connected = connected;
    emit(ProPresenterEvent::Connection{connected});
    if (connected) {
        log(LogLevel::info, "ProPresenter verbunden (" + endpoint_.host + ":" + std::to_string(endpoint_.port) + ")");
    } else {
        const auto seconds = static_cast<std::int64_t>(tracker_.retryDelay.count());
        log(LogLevel::warning, "ProPresenter " + status_.lastError.value_or("getrennt") + ", neuer Versuch alle " +
                                   std::to_string(seconds) + " s");
    }
}

// Polling and the status stream.

asio::awaitable<void> HTTPProPresenterService::pollLoop(std::weak_ptr<HTTPProPresenterService> weak)
{
    while (true) {
        // The strong pointer is held for one pass and not for the whole life of the loop, so a
        // polling service can still be destroyed. The next lock then fails and ends the loop.
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->pollStep();
        const auto delay = self->tracker_.nextDelay();
        asio::steady_timer timer(self->strand_, std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
        // Released before the wait, or the sleeping loop would keep the service alive. The timer
        // has its own copy of the strand's executor and needs nothing from the object.
        self.reset();
        // A cancelled wait ends the loop: stop() cancelled it.
        co_await timer.async_wait(asio::use_awaitable);
    }
}

// Runs one pass on demand. If another pass is under way it returns at once, without waiting for
// that one to finish.
asio::awaitable<void> HTTPProPresenterService::pollOnce()
{
    auto entered = enter(pollStep());
    co_await std::move(entered);
}

void HTTPProPresenterService::startStatusStream()
{
    if (!options_.useStatusStream || streamRunning_) return;
    streamRunning_ = true;
    // Each opened stream gets its own number, by which its loop can later tell whether it is still
    // the current one.
    const std::uint64_t generation = ++streamGeneration_;
    auto updates = client_.statusUpdates(executor_, ProPresenterClient::statusEndpoints());
    streamTask_.spawn(streamLoop(weak_from_this(), std::move(updates), generation), "ProPresenter-Statusstrom");
}

// Turns relevant updates into immediate passes. The content of an update is not used; pollStep
// asks the host for the current state, so lost or doubled updates do no damage. The loop ends with
// the stream, with an error or with the service.
asio::awaitable<void> HTTPProPresenterService::streamLoop(std::weak_ptr<HTTPProPresenterService> weak,
                                                          AsyncStream<ProPresenterStatusUpdate> updates,
                                                          std::uint64_t generation)
{
    try {
        while (auto update = co_await updates.next()) {
            auto self = weak.lock();
            if (!self) co_return;
            // An update proves that the stream works again, so its error is withdrawn. lastError
            // is cleared just when it still shows that same text, because a poll may have put
            // another error there.
            if (self->streamGeneration_ == generation && self->streamError_) {
                if (self->status_.lastError == self->streamError_) self->status_.lastError.reset();
                self->streamError_.reset();
            }
            if (!isRelevantUpdate(update->url)) continue;
            const std::string url = text::lower(update->url);
            // An edited presentation keeps its UUID, so updateActiveSlide would go on using the
            // cached slides. The flag must be set before pollStep, and if that returns early
            // because a pass is running, it stays set for a later one.
            if (url.ends_with("presentation/active") || url.ends_with("presentation/current"))
                self->presentationStale_ = true;
            co_await self->pollStep();
        }
    } catch (const boost::system::system_error& e) {
        // A cancellation leaves the loop at once and skips the bookkeeping below. Other system
        // errors count as a broken stream and lead to a new attempt.
        if (e.code() == asio::error::operation_aborted) throw;
    } catch (const ProPresenterError& e) {
        // The host answered, but not as ProPresenter does: the status shows it while polling
        // goes on, and the stream is opened again later.
        auto self = weak.lock();
        if (self && self->streamGeneration_ == generation) {
            const std::string text = std::string("Statusstrom: ") + e.what();
            // The text is compared with the last stream error, so a host that keeps giving the
            // same answer is not logged again at each reopening.
            if (self->streamError_ != text) self->log(LogLevel::warning, "ProPresenter " + text);
            self->streamError_ = text;
            self->status_.lastError = text;
        }
    } catch (const std::exception&) {
        // An ended or broken stream is opened again later; polling goes on meanwhile.
    }
    auto self = weak.lock();
    // After a stop, a lost link or a newer stream the flags no longer belong to this loop.
    // Clearing them would allow a second stream beside the current one.
    if (!self || self->streamGeneration_ != generation) co_return;
    self->streamRunning_ = false;
    // pollStep opens the next stream once this time has passed, so a stream that breaks
    // immediately is not reopened in a tight circle.
    self->streamRetryAt_ = self->monotonicNow() + self->tracker_.retryDelay.count();
}

// One pass over the host: version while disconnected, then slide, playlist and countdown. A
// failure is sorted into three cases: a cancellation changes nothing, an answer the client rejects
// sets lastError, and an unreachable host or an oversized answer also counts against the link.
asio::awaitable<void> HTTPProPresenterService::pollStep()
{
    // The loop, the stream and pollOnce can meet here, because a waiting pass lets other work on
    // the strand run. The latecomer gives up, so two passes cannot mix their changes to the active
    // slide.
    if (polling_) co_return;
    polling_ = true;
    // The destructor clears the flag on each way out, including exceptions and a destroyed
    // coroutine frame. A flag left set would block later passes for good.
    struct ClearPolling {
        bool& flag;
        ~ClearPolling() { flag = false; }
    } clear{polling_};

    std::exception_ptr failure;
    try {
        auto client = client_;
        if (!tracker_.connected()) {
            co_await client.version();
            // Once the host is back, presentations it could not deliver before get another chance.
            unknownPresentations_.clear();
            if (tracker_.recordSuccess()) connectionChanged(true);
        }
        // Placed behind the version check, so no stream is opened to a host that has not answered
        // yet.
        if (!streamRunning_ && monotonicNow() >= streamRetryAt_) startStatusStream();
        auto index = co_await client.slideIndex();
        // Comes before the playlist, because applyPlaylist falls back on the presentation name
        // that is stored here.
        co_await updateActiveSlide(std::move(index));
        std::optional<std::string> playlistError;
        // A playlist the client cannot read does not undo the slide that was just taken over, and
        // the link still counts as good. Network errors are not caught here and reach the outer
        // handler.
        try {
            auto playlist = co_await client.activePlaylist();
            applyPlaylist(playlist);
        } catch (const ProPresenterError& e) {
            playlistError = "Playlist nicht gelesen: " + std::string(e.what());
        }
        if (tracker_.recordSuccess()) connectionChanged(true);
        // A playlist error is shown before a stream error. When there is neither, this clears the
        // error of an earlier pass.
        status_.lastError = playlistError ? playlistError : streamError_;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Runs outside the try block, so a problem with the countdown is not recorded as a failure
        // of the link.
        co_await pollCountdown();
        co_return;
    }
    if (ppCancelled(failure)) co_return;
    status_.lastError = shortText(failure);
    // The host answered, so the tracker records neither success nor failure and the link keeps its
    // state. Oversized answers go on to the failure count.
    if (ppIsOwnError(failure) && !ppTooLarge(failure)) co_return;
    // Has to be worked out before recordFailure changes the tracker. A host that was unreachable
    // from the start brings no change from connected to lost, so its first failure is logged
    // separately below.
    const bool firstFailure = !tracker_.connected() && tracker_.failures() == 0;
    if (tracker_.recordFailure()) {
        connectionChanged(false);
        // The stream goes down with the link. The new number keeps its loop from changing the
        // flags afterwards, and a later pass opens another stream once the host answers again.
        streamTask_.cancelAll();
        streamRunning_ = false;
        ++streamGeneration_;
    } else if (firstFailure) {
        const auto seconds = static_cast<std::int64_t>(tracker_.retryDelay.count());
        log(LogLevel::warning,
            "ProPresenter " + *status_.lastError + ", neuer Versuch alle " + std::to_string(seconds) + " s");
    }
}

// The live slide.

asio::awaitable<void> HTTPProPresenterService::updateActiveSlide(std::optional<ProPresenterSlideIndex> slideIndex)
{
    // Without a live slide just the position is dropped. When the same slide comes back, its index
    // differs from the empty one, so it is announced again.
    if (!slideIndex) {
        if (activeIndex_) {
            activeIndex_.reset();
            status_.slideIndex.reset();
        }
        co_return;
    }
    const std::int64_t index = slideIndex->index;
    const std::string uuid = slideIndex->presentationUUID;
    const std::string key = text::upper(uuid);
    // A presentation that could not be read is not requested on each pass, but the position is
    // still followed. The set is emptied when another presentation is resolved or the link is set
    // up again.
    if (unknownPresentations_.contains(key)) {
        activeUUID_ = uuid;
        activeIndex_ = index;
        status_.slideIndex = index;
        co_return;
    }

    std::optional<ProPresenterPresentation> presentation;
    // The cached copy serves just for the presentation already active, if it is not marked stale
    // and contains the wanted slide. A missing index hints that the presentation has changed, so
    // it is read anew.
    if (activeUUID_ && ProPresenterClient::sameUUID(uuid, activeUUID_) && !presentationStale_) {
        if (auto it = cachedPresentations_.find(key); it != cachedPresentations_.end()) {
            const auto& slides = it->second.slides;
            if (std::any_of(slides.begin(), slides.end(), [&](const ProPresenterSlide& s) { return s.index == index; }))
                presentation = it->second;
        }
    }
    if (presentation) {
        unknownPresentations_.clear();
    } else {
        // Cleared before the request and not after it: an update that arrives during the wait sets
        // the flag again, and the next pass reads once more.
        presentationStale_ = false;
        auto client = client_;
        try {
            presentation = co_await client.activePresentation();
            // The active presentation may not be the one the slide index named, for instance when
            // the operator switches between the two requests. The named one is then fetched by its
            // UUID.
            if (!presentation || !ProPresenterClient::sameUUID(presentation->uuid, uuid)) {
                presentation = co_await client.presentation(uuid);
            }
        } catch (const ProPresenterError& e) {
            // Remembering the key keeps this warning and the failing request from being repeated
            // on each pass. Network errors are not caught here; they reach pollStep and count
            // against the link.
            unknownPresentations_.insert(key);
            activeUUID_ = uuid;
            activeIndex_ = index;
            status_.presentationName.reset();
            status_.slideIndex = index;
            log(LogLevel::warning, "Präsentation nicht lesbar (" + std::string(e.what()) + "), Folientext bleibt leer");
            co_return;
        }
        if (!presentation) co_return;
        const std::string readKey = text::upper(presentation->uuid);
        // When the content differs from the cached copy, text recognised from its old pictures no
        // longer fits and is erased. This must come before cachePresentation, which overwrites the
        // copy used for the comparison.
        if (auto it = cachedPresentations_.find(readKey);
            it != cachedPresentations_.end() && it->second != *presentation) {
            const std::string prefix = readKey + "#";
            std::erase_if(ocrCache_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
        }
        cachePresentation(readKey, *presentation);
        unknownPresentations_.clear();
    }

    const ProPresenterPresentation& p = *presentation;
    const ProPresenterSlide* slide = nullptr;
    for (const auto& s : p.slides)
        if (s.index == index) {
            slide = &s;
            break;
        }
    // A slide is new when the presentation, the index or the host's raw text differs, so editing
    // "Amen" to "Amen!" on the live slide is reported too. The raw text is compared and not the
    // resolved one, which may come from recognition or a Bible. It has to be evaluated before the
    // fields below are overwritten.
    const bool changed = !activeUUID_ || !ProPresenterClient::sameUUID(p.uuid, activeUUID_) || activeIndex_ != index ||
                         (slide ? activeRawText_ != slide->text : activeRawText_.has_value());
    activeUUID_ = p.uuid;
    activeIndex_ = index;
    activeRawText_.reset();
    if (slide) activeRawText_ = slide->text;
    status_.presentationName = p.name;
    status_.slideIndex = index;
    // A repeated slide ends here, which keeps recognition and events from running on each pass. An
    // index without a matching slide updates the position but sends no slide event.
    if (!changed || !slide) co_return;

    const ProPresenterSlide s = *slide;
    const ProPresenterPresentation shown = p;
    auto resolved = co_await resolveSlideText(s, shown.uuid, true, true);

    status_.slideText = resolved.text;
    status_.slideSource = resolved.source;
    status_.slideConfidence = resolved.confidence;
    status_.slideReferences.clear();
    for (const auto& r : resolved.references) status_.slideReferences.push_back(r.description());
    emit(ProPresenterEvent::ActiveSlide{index, resolved.text, resolved.source, resolved.confidence,
                                        resolved.references});

    // The Screen event also carries passages found by reading the label as a file name, while
    // ActiveSlide above went out with the references of the resolved text alone. Passages already
    // known are not added twice.
    auto screenReferences = resolved.references;
    for (auto& r : BibleReferenceParser::referencesInFileName(s.label))
        if (std::none_of(screenReferences.begin(), screenReferences.end(),
                         [&](const BibleReference& known) { return ppSamePassage(known, r); }))
            screenReferences.push_back(std::move(r));
    // The groups of the whole presentation are needed, because ppIsSong also judges a slide by its
    // neighbours.
    std::vector<std::string> groupNames;
    for (const auto& other : shown.slides) groupNames.push_back(other.groupName);

    ScreenState state;
    state.presentation = shown.name;
    state.presentationUUID = shown.uuid;
    state.index = index;
    state.group = s.groupName;
    state.kurztext = ppKurztext(resolved.text);
    state.source = resolved.source;
    // The state carries two decimals, so 0.876 becomes 0.88, while the screen slide below keeps
    // the exact value.
    state.confidence = std::round(resolved.confidence * 100) / 100;
    for (const auto& r : screenReferences) state.passages.push_back(r.description());
    state.song = ppIsSong(s.groupName, groupNames);
    state.t = wall_->now();
    status_.screen = state;
    ScreenSlide screenSlide;
    screenSlide.presentationUUID = shown.uuid;
    screenSlide.presentation = shown.name;
    screenSlide.index = index;
    screenSlide.label = s.label;
    screenSlide.group = s.groupName;
    screenSlide.text = resolved.text;
    screenSlide.source = resolved.source;
    screenSlide.confidence = resolved.confidence;
    screenSlide.references = std::move(screenReferences);
    screenSlide.song = state.song;
    emit(ProPresenterEvent::Screen{state, std::move(screenSlide)});

    // Cut off and not rounded: a confidence of 0.876 is logged as 87 %, although the state shows
    // 0.88.
    const auto percent = static_cast<std::int64_t>(std::trunc(resolved.confidence * 100));
    log(LogLevel::info, "Folie " + std::to_string(index + 1) + " in „" + shown.name +
                            "“: " + std::string(toString(resolved.source)) + ", " + std::to_string(percent) + " %, " +
                            std::to_string(resolved.references.size()) + " Bibelstelle(n)");
}

// Finds a slide's text in steps: its own text, a label that holds a Bible reference, text
// recognised from its thumbnail, and at last the Bible verses when nothing but a reference is
// shown. With live set it uses and fills the recognition cache and the live image; the context
// build passes false and leaves both alone.
asio::awaitable<HTTPProPresenterService::ResolvedText> HTTPProPresenterService::resolveSlideText(
    ProPresenterSlide slide, std::string presentationUUID, bool allowOCR, bool live)
{
    ResolvedText out;
    out.index = slide.index;
    out.text = std::string(text::trim(slide.text));
    // A label stands in for missing text just when it names a passage. It then also spares the
    // recognition, because the text is no longer empty.
    if (out.text.empty() && !slide.label.empty() && !BibleReferenceParser::references(slide.label).empty())
        out.text = slide.label;
    const std::string key = slideKey(presentationUUID, slide.index);
    // The picture of the previous slide is dropped even when this one needs no recognition, so
    // thumbnail cannot hold on to an outdated image.
    if (live && liveImage_ && liveImage_->key != key) liveImage_.reset();

    if (out.text.empty() && allowOCR) {
        // Going back to a slide reuses its earlier reading. updateActiveSlide erases the entry
        // when it finds that the presentation has changed.
        if (auto cached = ocrCache_.find(key); live && cached != ocrCache_.end()) {
            out.text = cached->second.text;
            out.confidence = cached->second.confidence;
            out.source = SlideTextSource::ocr;
        } else if (ocr_ && live) {
            auto client = client_;
            auto read = co_await SlideContext::readThumbnailScreen(
                client, presentationUUID, slide.index, std::chrono::duration<double>(thumbnailRetryDelay), ocr_);
            if (read) {
                out.text = std::string(text::trim(read->text));
                out.confidence = read->confidence;
                out.source = SlideTextSource::ocr;
                // Stored even when the trimmed text is empty, so a picture without words is not
                // recognised again on each visit.
                ocrCache_[key] = SlideReading{out.text, out.confidence};
                // May throw away the entry just written as well, which does no harm, since out
                // already holds the reading.
                if (ocrCache_.size() > ocrCacheLimit) ocrCache_.clear();
                if (read->image) liveImage_ = LiveImage{key, std::move(*read->image)};
            }
        } else if (ocr_) {
            auto client = client_;
            auto read = co_await SlideContext::readThumbnail(client, presentationUUID, slide.index,
                                                             SlideContext::ocrThumbnailQuality,
                                                             std::chrono::duration<double>(thumbnailRetryDelay), ocr_);
            if (read) {
                out.text = std::string(text::trim(read->text));
                out.confidence = read->confidence;
                out.source = SlideTextSource::ocr;
            }
        }
    }

    // Kept apart from out.references, which may come from the label. The verse lookup below needs
    // to know what the text itself contains.
    const auto inText = BibleReferenceParser::references(out.text);
    out.references = inText;
    if (out.references.empty() && !slide.label.empty()) out.references = BibleReferenceParser::references(slide.label);

    // Verses are looked up when the text holds exactly one reference, that reference names a
    // verse, and nothing else is on the slide. "Joh 3,16" alone is replaced by the verse; with a
    // sentence beside it the slide's own text stays.
    if (!out.references.empty() && out.references.front().verseStart && inText.size() == 1) {
        const auto& first = out.references.front();
        if (ppStripReference(out.text, inText.front().matchedText).empty() && bibles_) {
            const auto verses = bibles_->lookup(first, "de");
            std::string joined;
            for (std::size_t i = 0; i < verses.size(); ++i) {
                if (i == 0) {
                    joined = verses[i];
                    continue;
                }
                // The 1 stands for the joining blank: 790 characters and a verse of 9 make 800 and
                // still fit, a verse of 10 makes 801 and ends the text. Verses are added whole or
                // not at all.
                if (ppLength(joined) + 1 + ppLength(verses[i]) > ppVerseJoinLimit) break;
                joined += " " + verses[i];
            }
            // Without a verse from the lookup the slide keeps its text, source and confidence.
            if (!joined.empty()) {
                out.text = first.description() + "\n" + joined;
                out.source = SlideTextSource::bible;
                out.confidence = 1.0;
            }
        }
    }
    co_return out;
}

// Playlist automation.

void HTTPProPresenterService::applyPlaylist(const std::optional<ProPresenterActivePlaylist>& playlist)
{
    std::optional<std::string> playlistName;
    std::optional<std::string> presentationName = status_.presentationName;
    if (playlist) {
        playlistName = playlist->name;
        // The playlist's item name takes precedence over the name from the live slide, which stays
        // in use when no item is reported.
        if (playlist->itemName) presentationName = playlist->itemName;
    }
    // Asked before the names are compared below, so a trigger can also fire while the playlist
    // stays the same.
    const auto trigger = automation_.reported(playlistName, presentationName, mappingStore_.mapping());
    if (trigger) {
        status_.playlistName = playlistName;
        status_.manualOverride = false;
        status_.autoScene = trigger->scene;
        status_.autoSpeakerID = trigger->speakerID;
        emit(ProPresenterEvent::PlaylistChanged{trigger->name, trigger->scene, trigger->speakerID});
        log(LogLevel::info, "Playlist „" + trigger->name + "“: Szene " +
                                PlaylistAutomation::sceneDisplayName(trigger->scene) + ", Sprecher " +
                                trigger->speakerID.value_or("–"));
        return;
    }
    // This runs on each pass, so an unchanged playlist has to end here or readers would get the
    // event again and again.
    if (playlistName == status_.playlistName) return;
    status_.playlistName = playlistName;
    status_.manualOverride = automation_.manualOverride;
    // When a playlist ends, the status is cleared but no event is sent, since PlaylistChanged
    // carries a name.
    if (!playlistName) return;
    emit(ProPresenterEvent::PlaylistChanged{*playlistName, std::nullopt, std::nullopt});
    log(LogLevel::info, "Playlist gewechselt, keine Zuordnung oder manueller Vorrang");
}

// Countdown.

asio::awaitable<void> HTTPProPresenterService::pollCountdown()
{
    const double now = monotonicNow();
    // After a reading at 10.0 s a pass at 10.5 s returns here, and one at 11.0 s reads again.
    if (countdownPolledAt_ && now - *countdownPolledAt_ < ppCountdownGate) co_return;
    // Set before the requests, so a reading that fails or takes long also counts towards the gap.
    countdownPolledAt_ = now;
    auto client = client_;

    // No value means that the timers were not read, an empty list that the host has none. The
    // detection receives this difference.
    std::optional<std::vector<ProPresenterTimer>> timers;
    if (!timersUnsupportedUntil_ || now >= *timersUnsupportedUntil_) {
        std::exception_ptr failure;
        try {
            timers = co_await client.timersCurrent();
        } catch (...) {
            failure = std::current_exception();
        }
        // A cancellation has to leave the coroutine. After another failure the pass goes on
        // without timers and still looks at the video.
        if (failure && ppCancelled(failure)) std::rethrow_exception(failure);
        if (failure) {
            // A missing route noticed at 100 s is asked for again from 160 s on. Other failures
            // set no pause.
            if (ppUnsupported(failure)) timersUnsupportedUntil_ = now + ppUnsupportedPause;
        } else {
            timersUnsupportedUntil_.reset();
            if (!timerKindsAt_ || now - *timerKindsAt_ > ppTimerKindsEvery) {
                // Noted before the request, so kinds that cannot be read are not asked for on each
                // pass either.
                timerKindsAt_ = now;
                try {
                    countdownDetection_.timerKinds = co_await client.timerKinds();
                } catch (const boost::system::system_error& e) {
                    if (e.code() == asio::error::operation_aborted) throw;
                } catch (const std::exception&) {
                    // The old kinds stay; they are asked again in a minute.
                }
            }
        }
    }

    std::optional<CountdownDetection::Video> video;
    if (!transportUnsupportedUntil_ || now >= *transportUnsupportedUntil_) {
        std::optional<ProPresenterTransport> transport;
        std::exception_ptr failure;
        try {
            transport = co_await client.transportCurrent("presentation");
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && ppCancelled(failure)) std::rethrow_exception(failure);
        if (failure) {
            if (ppUnsupported(failure)) transportUnsupportedUntil_ = now + ppUnsupportedPause;
        } else {
            transportUnsupportedUntil_.reset();
            if (transport && !transport->audioOnly) {
                // The position starts empty and is asked for just when the name marks a countdown,
                // which saves a request for ordinary videos. The detection gets the video in both
                // cases.
                video = CountdownDetection::Video{transport->name, transport->duration, std::nullopt};
                if (CountdownDetection::isCountdownName(transport->name)) {
                    try {
                        video->time = co_await client.transportTime("presentation");
                    } catch (const boost::system::system_error& e) {
                        if (e.code() == asio::error::operation_aborted) throw;
                    } catch (const std::exception&) {
                        // Without a position the video is no countdown in this pass.
                    }
                }
            }
        }
    }

    // Rebuilt at each reading, so the list is empty when the timers could not be read.
    status_.timerNames.clear();
    if (timers)
        for (const auto& t : *timers) status_.timerNames.push_back(t.name);
    auto state = countdownDetection_.update(timers, video, wall_->now());
    const auto& old = status_.countdown;
    // The first comparison covers a countdown that appears or ends; the fields are compared just
    // when both states exist. A difference outside name, rest and running sends no event.
    const bool changed =
        old.has_value() != state.has_value() ||
        (old && state && (old->name != state->name || old->rest != state->rest || old->running != state->running));
    if (!changed) co_return;
    // old refers to this member, so the comparison must be finished before the assignment.
    status_.countdown = state;
    emit(ProPresenterEvent::Countdown{state});
}

// The slide context.

asio::awaitable<SlideContext> HTTPProPresenterService::buildContext(std::optional<std::vector<std::string>> playlistIDs)
{
    // Limits for one build. The counts of slides and recognitions run on across playlists,
    // libraries and the active presentation.
    constexpr std::size_t maxPlaylists = 10;
    constexpr std::int64_t maxSlides = 300;
    constexpr std::int64_t maxOCR = 50;
    auto client = client_;
    // An error here goes to the caller, and the previous context stays in place, because context_
    // is replaced at the very end.
    auto all = co_await client.playlists();
    cachedPlaylists_ = all;

    std::vector<ProPresenterPlaylist> chosen;
    if (playlistIDs) {
        // IDs are compared in upper case. An unknown ID is passed over without a message, and the
        // result follows the host's order, not that of the request.
        std::set<std::string> wanted;
        for (const auto& id : *playlistIDs) wanted.insert(text::upper(id));
        for (const auto& p : all)
            if (wanted.contains(text::upper(p.id))) chosen.push_back(p);
    } else {
        // Without given IDs the mapped playlists are taken, then the one on air if it is not among
        // them yet. The check for an empty key keeps a nameless playlist from matching a nameless
        // mapping entry.
        std::set<std::string> mapped;
        for (const auto& e : mappingStore_.mapping().entries) mapped.insert(PlaylistMapping::key(e.name));
        for (const auto& p : all) {
            const auto k = PlaylistMapping::key(p.name);
            if (!k.empty() && mapped.contains(k)) chosen.push_back(p);
        }
        if (status_.playlistName) {
            const auto onAir = PlaylistMapping::key(*status_.playlistName);
            for (const auto& p : all)
                if (PlaylistMapping::key(p.name) == onAir &&
                    std::none_of(chosen.begin(), chosen.end(), [&](const auto& c) { return c.id == p.id; }))
                    chosen.push_back(p);
        }
        if (chosen.empty())
            log(LogLevel::info, "Kontext: keine Playlist zugeordnet und keine aktive Playlist – nur die aktive "
                                "Präsentation wird gelesen");
    }
    if (chosen.size() > maxPlaylists) {
        log(LogLevel::warning, "Kontext: " + std::to_string(chosen.size()) + " Playlists, nur die ersten " +
                                   std::to_string(maxPlaylists) + " werden gelesen");
        chosen.resize(maxPlaylists);
    }
    // Makes the build read current slides. From here on the cache lets a presentation used in
    // several playlists be fetched once, as long as it is not emptied for being full.
    cachedPresentations_.clear();

    std::vector<ContextPlaylist> result;
    std::int64_t slideCount = 0, recognitions = 0, unreadable = 0, librariesRead = 0;
    bool limitReached = false;

    // The enabled slides of one presentation through the resolver, under the build's budgets.
    auto readSlides = [&](const ProPresenterPresentation& presentation,
                          const std::string& uuid) -> asio::awaitable<std::vector<ContextSlide>> {
        std::vector<ContextSlide> slides;
        for (const auto& slide : presentation.slides) {
            if (!slide.enabled) continue;
            // Checked before a slide is read, so exactly 300 slides pass without the warning and
            // the 301st enabled one sets the flag.
            if (slideCount >= maxSlides) {
                limitReached = true;
                break;
            }
            // Once 50 recognitions are used up, slides without text come back empty and are left
            // out, while those with text are still read.
            auto resolved = co_await resolveSlideText(slide, uuid, recognitions < maxOCR, false);
            if (resolved.source == SlideTextSource::ocr) ++recognitions;
            if (!resolved.text.empty())
                slides.push_back(
                    {resolved.index, resolved.text, resolved.source, resolved.confidence, resolved.references});
            // Slides that gave no text count as well, since the limit is meant for slides looked
            // at and not for slides kept.
            ++slideCount;
        }
        co_return slides;
    };
    // From the build's cache, else from the host; none when the host has none or cannot give it.
    auto presentationFor = [&](const std::string& uuid) -> asio::awaitable<std::optional<ProPresenterPresentation>> {
        const std::string key = text::upper(uuid);
        if (auto it = cachedPresentations_.find(key); it != cachedPresentations_.end()) co_return it->second;
        std::optional<ProPresenterPresentation> read;
        try {
            // Copied for each request and not once per build, so after a change of endpoint the
            // later requests use the new client.
            auto current = client_;
            read = co_await current.presentation(uuid);
        } catch (const ProPresenterError&) {
            // Counted here and reported in one message at the end. Errors of other types are not
            // caught and end the build.
            ++unreadable;
            co_return std::nullopt;
        }
        if (read) cachePresentation(key, *read);
        co_return read;
    };

    for (const auto& playlist : chosen) {
        auto current = client_;
        auto items = co_await current.entries(playlist.id);
        ContextPlaylist out{playlist.id, playlist.name, {}};
        for (const auto& item : items) {
            if (limitReached) break;
            auto presentation = co_await presentationFor(item.presentationUUID);
            if (!presentation) continue;
            auto slides = co_await readSlides(*presentation, item.presentationUUID);
            // A presentation in which the limit was reached is kept with the slides read so far;
            // the loop stops before the next one.
            out.presentations.push_back({item.presentationUUID, item.name, std::move(slides)});
        }
        result.push_back(std::move(out));
    }

    // Libraries belong to the default selection, so a build for given playlist IDs leaves them
    // out.
    if (!playlistIDs && !contextLibraries_.empty() && !limitReached) {
        std::set<std::string> names, ids;
        for (const auto& l : contextLibraries_) {
            names.insert(PlaylistMapping::key(l));
            ids.insert(text::upper(l));
        }
        std::vector<ProPresenterLibrary> libraries;
        // If the list of libraries cannot be read it stays empty, the loop below does nothing, and
        // what the playlists gave is kept.
        try {
            auto current = client_;
            libraries = co_await current.libraries();
        } catch (const ProPresenterError&) {
            log(LogLevel::warning, "Kontext: Bibliotheken nicht gelesen (" + shortText(std::current_exception()) + ")");
        }
        for (const auto& library : libraries) {
            if (!names.contains(PlaylistMapping::key(library.name)) && !ids.contains(text::upper(library.id))) continue;
            if (slideCount >= maxSlides) {
                limitReached = true;
                break;
            }
            std::exception_ptr failure;
            std::optional<ContextPlaylist> imported;
            try {
                auto current = client_;
                // The import gets what is left of both budgets: after 280 slides and 45
                // recognitions it may read 20 slides and recognise 5. The lower bound of zero
                // keeps a negative budget from being passed on.
                imported = co_await SlideContext::importFromLibrary(library, current, ocr_, maxSlides - slideCount,
                                                                    std::max<std::int64_t>(0, maxOCR - recognitions));
            } catch (...) {
                failure = std::current_exception();
            }
            // A failing library costs just its own slides and the next one is tried, even after a
            // network error. A cancellation still ends the whole build.
            if (failure) {
                if (ppCancelled(failure)) std::rethrow_exception(failure);
                log(LogLevel::warning, "Kontext: Bibliothek nicht gelesen (" + shortText(failure) + "), übersprungen");
                continue;
            }
            // Charges the import to the shared budgets, so the next library starts with the rest.
            slideCount += imported->slideCount();
            for (const auto& p : imported->presentations)
                for (const auto& slide : p.slides)
                    if (slide.source == SlideTextSource::ocr) ++recognitions;
            ++librariesRead;
            result.push_back(std::move(*imported));
        }
    }

    // The last resort when no playlist was chosen and no library could be read. Playlists that
    // were chosen but turned out empty do not lead here.
    if (!playlistIDs && chosen.empty() && librariesRead == 0 && activeUUID_) {
        const std::string name = status_.presentationName.value_or("Aktive Präsentation");
        // Copied before the waits below, during which a poll may switch to another presentation.
        const std::string uuid = *activeUUID_;
        auto presentation = co_await presentationFor(uuid);
        if (presentation) {
            auto slides = co_await readSlides(*presentation, uuid);
            ContextPlaylist onScreen{"active", status_.presentationName.value_or("Aktive Präsentation"), {}};
            onScreen.presentations.push_back({uuid, name, std::move(slides)});
            result.push_back(std::move(onScreen));
        }
    }

    if (limitReached)
        log(LogLevel::warning, "Kontext: mehr als " + std::to_string(maxSlides) + " Folien, Rest nicht gelesen");
    SlideContext context;
    context.createdAt = wall_->now();
    context.playlists = std::move(result);
    const auto references = context.references();
    if (bibles_) {
        for (const auto& reference : references) {
            for (auto& verse : bibles_->prepare(reference, "de", options_.targetLanguages)) {
                // Several slides may name the same passage. The verse prepared first is kept and
                // later ones are dropped, so matchSentence does not compare against duplicates.
                const bool seen =
                    std::any_of(context.preparedVerses.begin(), context.preparedVerses.end(),
                                [&](const PreparedVerse& v) { return ppSamePassage(v.reference, verse.reference); });
                if (!seen) context.preparedVerses.push_back(std::move(verse));
            }
        }
    }

    // Context and counters change together without a wait in between, so other steps on the strand
    // see either the old set or the new one.
    context_ = context;
    status_.preparedCount = context.slideCount();
    status_.preparedVerses = static_cast<std::int64_t>(context.preparedVerses.size());
    status_.lastContextUpdate = context.createdAt;
    if (options_.contextURL) {
        // A failed save is logged and the build goes on, because the context in memory is complete
        // without the file.
        try {
            context.save(*options_.contextURL);
        } catch (const std::exception&) {
            log(LogLevel::warning, "context.json nicht gespeichert: " + shortText(std::current_exception()));
        }
    }
    // Sent after context_ is in place, so a reader who answers the event with currentContext does
    // not get the previous one.
    emit(ProPresenterEvent::ContextReady{context});
    if (unreadable > 0)
        log(LogLevel::warning,
            "Kontext: " + std::to_string(unreadable) + " Präsentation(en) nicht lesbar, übersprungen");
    log(LogLevel::info, "Kontext: " + std::to_string(chosen.size()) + " Playlist(s), " + std::to_string(librariesRead) +
                            " Bibliothek(en), " + std::to_string(context.slideCount()) + " Folien, " +
                            std::to_string(recognitions) + " Vorschaubilder per OCR gelesen, " +
                            std::to_string(references.size()) + " Bibelstellen, " +
                            std::to_string(context.preparedVerses.size()) + " Verse vorbereitet");
    co_return context;
}

// The build runs on the strand like the other steps, yet polling goes on between its requests,
// because each wait frees the strand.
asio::awaitable<SlideContext> HTTPProPresenterService::refreshContext(
    std::optional<std::vector<std::string>> playlistIDs)
{
    auto entered = enter(buildContext(std::move(playlistIDs)));
    co_return co_await std::move(entered);
}

} // namespace kelvane

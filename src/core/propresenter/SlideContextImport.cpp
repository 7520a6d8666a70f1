// The import of SlideContext: a host's playlists and libraries read into context playlists.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/propresenter/ProPresenterClient.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/text/Text.hpp"
#include "core/util/ErrorText.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr int importFailuresBeforeGivingUp = 3;
constexpr double importRetryDelay = 0.4;

bool importSamePassage(const BibleReference& a, const BibleReference& b)
{
    return a.book == b.book && a.chapter == b.chapter && a.verseStart == b.verseStart && a.verseEnd == b.verseEnd;
}

void importAddMissing(std::vector<BibleReference>& into, const std::vector<BibleReference>& more)
{
    for (const auto& r : more)
        if (std::none_of(into.begin(), into.end(),
                         [&](const BibleReference& known) { return importSamePassage(known, r); }))
            into.push_back(r);
}

asio::awaitable<void> importCheckCancelled()
{
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
}

// One playlist or library for the whole-host import: whatever goes wrong with it costs only
// that list and a log line, except a cancellation, which ends the import.
asio::awaitable<std::optional<ContextPlaylist>> importQuietly(ProPresenterClient client, std::string id,
                                                              std::string name, bool library, SlideOCRFunction ocr,
                                                              std::int64_t maxSlides, std::int64_t maxOCR,
                                                              const std::function<void(const std::string&)>& log)
{
    const std::string what = (library ? "Bibliothek „" : "Playlist „") + name + "“";
    std::exception_ptr failure;
    try {
        std::vector<ProPresenterPlaylistEntry> entries;
        if (library)
            entries = co_await client.libraryItems(id);
        else
            entries = co_await client.entries(id);
        auto read =
            co_await SlideContext::importEntries(std::move(entries), std::move(id), std::move(name), client,
                                                 std::move(ocr), maxSlides, maxOCR, SlideContext::ocrThumbnailQuality);
        co_return read;
    } catch (const boost::system::system_error& e) {
        if (e.code() == asio::error::operation_aborted) throw;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (log) log("ProPresenter: " + what + " nicht gelesen: " + errorText(failure));
    co_return std::nullopt;
}

} // namespace

asio::awaitable<ContextPlaylist> SlideContext::importEntries(std::vector<ProPresenterPlaylistEntry> entries,
                                                             std::string id, std::string name,
                                                             ProPresenterClient client, SlideOCRFunction ocr,
                                                             std::int64_t maxSlides, std::int64_t maxOCR,
                                                             std::int64_t quality)
{
    ContextPlaylist out{std::move(id), std::move(name), {}};
    std::int64_t slides = 0, recognitions = 0;
    int failures = 0;
    for (const auto& entry : entries) {
        co_await importCheckCancelled();
        if (slides >= maxSlides) break;
        std::optional<ProPresenterPresentation> presentation;
        try {
            presentation = co_await client.presentation(entry.presentationUUID);
        } catch (const ProPresenterError& e) {
            if (e.kind() == ProPresenterError::Kind::invalidEndpoint) {
                if (++failures >= importFailuresBeforeGivingUp && out.presentations.empty()) throw;
            }
            continue;
        } catch (const boost::system::system_error& e) {
            if (e.code() == asio::error::operation_aborted) throw;
            if (++failures >= importFailuresBeforeGivingUp && out.presentations.empty()) throw;
            continue;
        } catch (const std::exception&) {
            if (++failures >= importFailuresBeforeGivingUp && out.presentations.empty()) throw;
            continue;
        }
        if (!presentation) continue;
        std::vector<ContextSlide> records;
        for (const auto& slide : presentation->slides) {
            if (!slide.enabled) continue;
            if (slides >= maxSlides) break;
            ContextSlide record{slide.index, std::string(text::trim(slide.text)), SlideTextSource::api, 1.0, {}};
            if (record.text.empty() && ocr && recognitions < maxOCR) {
                ++recognitions;
                auto read = co_await readThumbnail(client, presentation->uuid, slide.index, quality,
                                                   std::chrono::duration<double>(importRetryDelay), ocr);
                if (read) {
                    record.text = std::string(text::trim(read->text));
                    record.source = SlideTextSource::ocr;
                    record.confidence = read->confidence;
                }
            }
            record.references = BibleReferenceParser::references(record.text);
            importAddMissing(record.references, BibleReferenceParser::referencesInFileName(slide.label));
            ++slides;
            if (record.text.empty()) {
                if (record.references.empty()) continue;
                record.source = SlideTextSource::api;
                record.confidence = 1.0;
            }
            records.push_back(std::move(record));
        }
        const auto named = BibleReferenceParser::referencesInFileName(entry.name);
        if (!named.empty()) {
            if (records.empty())
                records.push_back({0, "", SlideTextSource::api, 1.0, named});
            else
                importAddMissing(records.front().references, named);
        }
        std::string shownName = entry.name;
        if (shownName.empty()) shownName = presentation->name;
        out.presentations.push_back({presentation->uuid, std::move(shownName), std::move(records)});
    }
    co_return out;
}

asio::awaitable<SlideContext> SlideContext::importAll(ProPresenterClient client, bool includeLibraries,
                                                      SlideOCRFunction ocr, std::int64_t maxSlides, std::int64_t maxOCR,
                                                      std::function<void(const std::string&)> log)
{
    SlideContext out;
    auto lists = co_await client.playlists();
    for (const auto& playlist : lists) {
        auto read = co_await importQuietly(client, playlist.id, playlist.name, false, ocr, maxSlides, maxOCR, log);
        if (read) out.playlists.push_back(std::move(*read));
        co_await importCheckCancelled();
    }
    if (includeLibraries) {
        auto libraries = co_await client.libraries();
        for (const auto& library : libraries) {
            auto read = co_await importQuietly(client, library.id, library.name, true, ocr, maxSlides, maxOCR, log);
            if (read) out.playlists.push_back(std::move(*read));
            co_await importCheckCancelled();
        }
    }
    out.createdAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    co_return out;
}

asio::awaitable<ContextPlaylist> SlideContext::importFromLibrary(ProPresenterLibrary library, ProPresenterClient client,
                                                                 SlideOCRFunction ocr, std::int64_t maxSlides,
                                                                 std::int64_t maxOCR)
{
    auto items = co_await client.libraryItems(library.id);
    co_return co_await importEntries(std::move(items), library.id, library.name, client, std::move(ocr), maxSlides,
                                     maxOCR, ocrThumbnailQuality);
}

asio::awaitable<ContextPlaylist> SlideContext::importFromPlaylist(ProPresenterPlaylist playlist,
                                                                  ProPresenterClient client, SlideOCRFunction ocr,
                                                                  std::int64_t maxSlides, std::int64_t maxOCR)
{
    auto items = co_await client.entries(playlist.id);
    co_return co_await importEntries(std::move(items), playlist.id, playlist.name, client, std::move(ocr), maxSlides,
                                     maxOCR, ocrThumbnailQuality);
}

} // namespace kelvane

#include "server/RecordingArchive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "core/recording/RecordingFolderName.hpp"
#include "core/util/ISOTime.hpp"
#include "server/RequestHelpers.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The whole file when it is a regular file, no link, and at most `limit` bytes.
std::optional<std::string> archiveRead(const fs::path& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info{};
    std::optional<std::string> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit) {
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        bool failed = false;
        // The file may grow while we read; what lies beyond its size at open is not ours.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        if (!failed) result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

std::optional<JSON> archiveJSON(const fs::path& path, std::size_t limit)
{
    auto text = archiveRead(path, limit);
    if (!text) return std::nullopt;
    JSON value = JSON::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The entry itself is of this kind; a link counts as neither.
bool archiveIs(const fs::path& path, fs::file_type type)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() == type;
}

std::optional<double> archiveNumber(const JSON& object, std::string_view key)
{
    const JSON* v = json::member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> archiveText(const JSON& object, std::string_view key)
{
    const JSON* v = json::member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<Sentence> archiveSentence(const JSON& object)
{
    const JSON* seq = json::member(object, "seq");
    const JSON* text = json::member(object, "text");
    if (!seq || !(seq->is_number_integer() || seq->is_number_unsigned()) || !text || !text->is_string())
        return std::nullopt;
    if (seq->is_number_unsigned() && seq->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    SourceLanguage source = SourceLanguage::de();
    if (auto code = archiveText(object, "source"))
        if (auto parsed = SourceLanguage::fromRawValue(*code)) source = *parsed;
    Sentence s(seq->get<std::int64_t>(), source, text->get<std::string>(), archiveNumber(object, "start"),
               archiveNumber(object, "end"));
    if (const JSON* translations = json::member(object, "translations"); translations && translations->is_object())
        for (const auto& [code, value] : translations->items())
            if (value.is_string()) s.translations[code] = value.get<std::string>();
    if (const JSON* failed = json::member(object, "failed"); failed && failed->is_boolean())
        s.failed = failed->get<bool>();
    if (const JSON* quote = json::member(object, "isQuote"); quote && quote->is_boolean())
        s.isQuote = quote->get<bool>();
    s.quoteReference = archiveText(object, "quoteReference");
    if (const JSON* stamps = json::member(object, "timestamps"); stamps && stamps->is_object()) {
        s.timestamps.speechEnd = archiveNumber(*stamps, "speechEnd");
        s.timestamps.recognized = archiveNumber(*stamps, "recognized");
    }
    return s;
}

} // namespace

std::optional<double> RecordingArchive::date(std::string_view directoryName)
{
    return recordingfolder::date(directoryName, recordingfolder::Counter::any);
}

bool RecordingArchive::exists(std::string_view session) const
{
    return isSafePathComponent(session) && archiveIs(folder / session, fs::file_type::directory);
}

std::vector<RecordingArchive::Entry> RecordingArchive::entries(std::int64_t limit) const
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code kind;
        const fs::file_status status = it->symlink_status(kind);
        if (kind || status.type() != fs::file_type::directory) continue;
        std::string name = it->path().filename().string();
        if (date(name) && isSafePathComponent(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    names.resize(std::min<std::size_t>(names.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
    std::vector<Entry> result;
    result.reserve(names.size());
    for (const auto& name : names) result.push_back(entry(name));
    return result;
}

RecordingArchive::Entry RecordingArchive::entry(const std::string& id) const
{
    Entry e;
    e.id = id;
    e.date = date(id);
    if (!isSafePathComponent(id)) return e;
    const fs::path dir = folder / id;
    e.hasAudio = archiveIs(dir / "audio.m4a", fs::file_type::regular);
    if (auto log = archiveJSON(dir / "session.json", sessionLogLimit); log && log->is_object()) {
        if (const JSON* count = json::member(*log, "sentenceCount"); count && count->is_number_integer())
            e.sentenceCount = count->get<std::int64_t>();
        e.audioSeconds = archiveNumber(*log, "audioSeconds");
        if (const JSON* languages = json::member(*log, "languages");
            languages && languages->is_array() &&
            std::all_of(languages->begin(), languages->end(), [](const JSON& v) { return v.is_string(); }))
            for (const auto& code : *languages) e.languages.push_back(code.get<std::string>());
        e.finished = log->contains("finishedAt");
    }
    std::error_code ec;
    fs::directory_iterator files(dir, ec);
    if (!ec) {
        constexpr std::string_view prefix = "transcript.", suffix = ".vtt";
        for (; files != fs::directory_iterator(); files.increment(ec)) {
            if (ec) break;
            const std::string name = files->path().filename().string();
            if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
            std::error_code kind;
            if (files->symlink_status(kind).type() != fs::file_type::regular || kind) continue;
            // "transcript.vtt" shares its dot between both ends and names the empty code.
            const std::size_t inner =
                name.size() >= prefix.size() + suffix.size() ? name.size() - prefix.size() - suffix.size() : 0;
            e.vtt.push_back(name.substr(std::min(prefix.size(), name.size()), inner));
        }
        std::sort(e.vtt.begin(), e.vtt.end());
    }
    return e;
}

std::vector<Sentence> RecordingArchive::transcript(std::string_view session) const
{
    if (!exists(session)) return {};
    auto value = archiveJSON(folder / session / "transcript.json", transcriptLimit);
    if (!value || !value->is_array()) return {};
    std::vector<Sentence> sentences;
    sentences.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_object()) return {};
        if (auto s = archiveSentence(element)) sentences.push_back(std::move(*s));
    }
    std::stable_sort(sentences.begin(), sentences.end(),
                     [](const Sentence& a, const Sentence& b) { return a.seq < b.seq; });
    return sentences;
}

std::optional<double> RecordingArchive::startedAt(std::string_view session) const
{
    if (exists(session))
        if (auto log = archiveJSON(folder / session / "session.json", sessionLogLimit); log && log->is_object())
            if (auto text = archiveText(*log, "startedAt"))
                if (auto t = isotime::parse(*text)) return t;
    return date(session);
}

std::optional<fs::path> RecordingArchive::subtitleFile(std::string_view session, std::string_view language) const
{
    if (!isSafePathComponent(session) || !isSafePathComponent(language)) return std::nullopt;
    fs::path path = folder / session / ("transcript." + std::string(language) + ".vtt");
    if (!archiveIs(folder / session, fs::file_type::directory) || !archiveIs(path, fs::file_type::regular))
        return std::nullopt;
    return path;
}

JSON RecordingArchive::Entry::json() const
{
    JSON j = JSON::object();
    j["id"] = id;
    j["sentences"] = sentenceCount;
    j["languages"] = languages;
    j["audio"] = hasAudio;
    j["finished"] = finished;
    j["vtt"] = vtt;
    if (date) {
        j["date"] = isotime::format(*date);
        j["t"] = *date;
    }
    if (audioSeconds && std::isfinite(*audioSeconds)) j["audioSeconds"] = std::round(*audioSeconds * 10) / 10;
    return j;
}

} // namespace kelvane

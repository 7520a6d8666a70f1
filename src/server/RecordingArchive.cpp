/*
 * Reads recorded sessions back from their folders on disk. A listing collects the folder names,
 * sorts and cuts them, and only then opens the files of the sessions that remain. File contents
 * come in through archiveRead, which checks kind and size on the opened file, while archiveIs
 * judges an entry without following a link. The small session.json is parsed with nlohmann, the
 * large transcript.json with simdjson. Ids and language codes have to pass isSafePathComponent
 * before they are joined to the folder.
 */
#include "server/RecordingArchive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include <simdjson.h>

#include "core/recording/RecordingFolderName.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The whole file when it is a regular file, no link, and at most `limit` bytes.
std::optional<std::string> archiveRead(const fs::path& path, std::size_t limit)
{
    // O_NOFOLLOW makes the open fail when the last path component is a link. O_NONBLOCK keeps a
    // named pipe without a writer from blocking the thread for good; such a pipe is then turned
    // away by the S_ISREG test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info{};
    std::optional<std::string> result;
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the name is replaced meanwhile. A file of exactly limit bytes is still accepted.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit) {
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        bool failed = false;
        // The file may grow while we read; what lies beyond its size at open is not ours.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A signal interrupted the read before any data came; nothing is lost, so it is tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            // Zero means the file ended earlier than its size promised, for instance because it
            // was cut short meanwhile. That is no failure: the bytes read so far are kept and the
            // buffer is trimmed to them.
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
    // With exceptions turned off, bad JSON comes back as a discarded value, which must be tested
    // for before use.
    JSON value = JSON::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The entry itself is of this kind; a link counts as neither.
bool archiveIs(const fs::path& path, fs::file_type type)
{
    std::error_code ec;
    // symlink_status describes the link itself instead of its target, but only for the last
    // component; links in the folders above it are still followed.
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

// transcript.json read with simdjson rather than as a value tree: the search reads every
// transcript of the archive per request, and nlohmann's parser alone took over a second for
// 200 services. Accepts what a tree-based reading accepts: an array of objects, a sentence
// needing an integer "seq" and a text "text", the last of two equal keys winning, values of
// other types counting as absent; anything else in the array, or bad JSON, gives nothing.
std::optional<double> transcriptNumber(simdjson::dom::element value)
{
    double number = 0;
    // In simdjson get returns an error code, so a true result means failure. Integers pass as well
    // and are converted to double.
    if (!value.is_number() || value.get_double().get(number)) return std::nullopt;
    return number;
}

std::optional<std::string> transcriptText(simdjson::dom::element value)
{
    std::string_view text;
    if (value.get_string().get(text)) return std::nullopt;
    // The view points into memory of the parser, which is gone when transcript returns, so the
    // text is copied.
    return std::string(text);
}

// Walks the members once, in file order, and overwrites on each repeat, which is how the last of
// two equal keys wins. A repeat of the wrong type therefore also has to wipe the earlier value,
// and each branch does so.
std::optional<Sentence> transcriptSentence(simdjson::dom::object object)
{
    std::optional<std::int64_t> seq;
    std::optional<std::string> text, source;
    Sentence s;
    for (const auto field : object) {
        const std::string_view key = field.key;
        if (key == "seq") {
            std::int64_t n = 0;
            // 7 is taken, while 7.0, "7" and integers beyond the signed 64-bit range leave seq
            // empty, and the sentence is then dropped.
            seq = field.value.is_int64() && !field.value.get_int64().get(n) ? std::optional(n) : std::nullopt;
        } else if (key == "text") {
            text = transcriptText(field.value);
        } else if (key == "source") {
            source = transcriptText(field.value);
        } else if (key == "start") {
            s.start = transcriptNumber(field.value);
        } else if (key == "end") {
            s.end = transcriptNumber(field.value);
        } else if (key == "failed" || key == "isQuote") {
            bool flag = false;
            if (field.value.get_bool().get(flag)) flag = false;
            (key == "failed" ? s.failed : s.isQuote) = flag;
        } else if (key == "quoteReference") {
            s.quoteReference = transcriptText(field.value);
        } else if (key == "translations") {
            // Cleared before the type is checked, so a second "translations" replaces the first
            // one entirely, even when it is no object.
            s.translations.clear();
            simdjson::dom::object translations;
            if (!field.value.get_object().get(translations))
                for (const auto translation : translations) {
                    if (auto t = transcriptText(translation.value))
                        s.translations[std::string(translation.key)] = std::move(*t);
                    else
                        s.translations.erase(std::string(translation.key));
                }
        } else if (key == "timestamps") {
            // Both stamps are reset first, for the same reason as the translations.
            s.timestamps.speechEnd = s.timestamps.recognized = std::nullopt;
            simdjson::dom::object stamps;
            if (!field.value.get_object().get(stamps))
                for (const auto stamp : stamps) {
                    if (stamp.key == "speechEnd") s.timestamps.speechEnd = transcriptNumber(stamp.value);
                    if (stamp.key == "recognized") s.timestamps.recognized = transcriptNumber(stamp.value);
                }
        }
    }
    if (!seq || !text) return std::nullopt;
    s.seq = *seq;
    s.text = std::move(*text);
    // German is the fallback for a source that is missing, is no text or is not known to
    // SourceLanguage.
    s.source = SourceLanguage::de();
    if (source)
        if (auto parsed = SourceLanguage::fromRawValue(*source)) s.source = *parsed;
    return s;
}

} // namespace

std::optional<double> RecordingArchive::date(std::string_view directoryName)
{
    return recordingfolder::date(directoryName, recordingfolder::Counter::any);
}

bool RecordingArchive::exists(std::string_view session) const
{
    // The name is checked first because joining an absolute path with / would discard the folder
    // altogether.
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
        // Folders whose name holds no date are not recordings and are passed over.
        if (date(name) && isSafePathComponent(name)) names.push_back(std::move(name));
    }
    // Sorting by name in descending order comes before the cut, so the limit keeps the newest and
    // only their files are opened.
    std::sort(names.begin(), names.end(), std::greater<>());
    names.resize(std::min<std::size_t>(names.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
    std::vector<Entry> result;
    result.reserve(names.size());
    for (const auto& name : names) result.push_back(entry(name));
    return result;
}

std::vector<RecordingArchive::Entry> RecordingArchive::entries(std::int64_t limit,
                                                               const std::optional<std::string>& except) const
{
    // One more, in case the left-out folder is among the newest.
    auto result = entries(limit + (except ? 1 : 0));
    // An empty except equals no id, so nothing is removed then.
    std::erase_if(result, [&](const Entry& e) { return e.id == except; });
    // With limit 2 three entries were fetched: if except was among them two remain, otherwise the
    // third is cut off here.
    result.resize(std::min<std::size_t>(result.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
    return result;
}

RecordingArchive::Entry RecordingArchive::entry(const std::string& id) const
{
    Entry e;
    e.id = id;
    e.date = date(id);
    // An unsafe id still gets its id and date back, but the disk is not touched for it.
    if (!isSafePathComponent(id)) return e;
    const fs::path dir = folder / id;
    e.hasAudio = archiveIs(dir / "audio.m4a", fs::file_type::regular);
    if (auto log = archiveJSON(dir / "session.json", sessionLogLimit); log && log->is_object()) {
        if (const JSON* count = json::member(*log, "sentenceCount"); count && count->is_number_integer())
            e.sentenceCount = count->get<std::int64_t>();
        e.audioSeconds = archiveNumber(*log, "audioSeconds");
        // All or nothing: a single code that is not a string leaves the list empty.
        if (const JSON* languages = json::member(*log, "languages");
            languages && languages->is_array() &&
            std::all_of(languages->begin(), languages->end(), [](const JSON& v) { return v.is_string(); }))
            for (const auto& code : *languages) e.languages.push_back(code.get<std::string>());
        // Only the presence of the key counts, whatever its value.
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
            // "transcript.en.vtt" has 17 characters; less 11 for the prefix and 4 for the suffix,
            // 2 remain, which gives "en".
            e.vtt.push_back(name.substr(std::min(prefix.size(), name.size()), inner));
        }
        std::sort(e.vtt.begin(), e.vtt.end());
    }
    return e;
}

std::vector<Sentence> RecordingArchive::transcript(std::string_view session) const
{
    if (!exists(session)) return {};
    auto text = archiveRead(folder / session / "transcript.json", transcriptLimit);
    if (!text) return {};
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; the padding is ours to give.
    const std::size_t size = text->size();
    // Size keeps the true length of the text, since the string is now longer than the JSON it
    // holds.
    text->resize(size + simdjson::SIMDJSON_PADDING);
    simdjson::dom::parser parser;
    simdjson::dom::array array;
    // The false tells simdjson that the padding is already there, so it parses this buffer without
    // copying it.
    if (parser.parse(text->data(), size, false).get_array().get(array)) return {};
    std::vector<Sentence> sentences;
    sentences.reserve(array.size());
    for (const auto element : array) {
        simdjson::dom::object object;
        if (element.get_object().get(object)) return {};
        // An object lacking seq or text is merely skipped, unlike an element that is no object,
        // which empties the whole result.
        if (auto s = transcriptSentence(object)) sentences.push_back(std::move(*s));
    }
    // Stable, so sentences with the same seq keep their order in the file.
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
    // Reached whenever the log gives no readable time, and also for a session without a folder, as
    // the name alone is enough here.
    return date(session);
}

std::optional<fs::path> RecordingArchive::subtitleFile(std::string_view session, std::string_view language) const
{
    if (!isSafePathComponent(session) || !isSafePathComponent(language)) return std::nullopt;
    fs::path path = folder / session / ("transcript." + std::string(language) + ".vtt");
    // The folder needs its own check, because a link in its place would be followed when the file
    // is examined.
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
    // 12.34 becomes 123.4, is rounded to 123 and written as 12.3. NaN and infinity are left out
    // because JSON has no number for them.
    if (audioSeconds && std::isfinite(*audioSeconds)) j["audioSeconds"] = std::round(*audioSeconds * 10) / 10;
    return j;
}

} // namespace kelvane

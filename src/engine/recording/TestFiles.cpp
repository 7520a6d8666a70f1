/*
 * Turns folders of recordings into a list of replayable files and finds one of them again by its
 * id. The list built by folders() is what files(), file() and id() work on; files() and file()
 * both scan through filesIn(), so a lookup applies the same filters and id format as the listing.
 * Durations pass through one process-wide cache behind a mutex, the sole shared state. File names
 * and sizes are read anew at each call.
 */
#include "engine/recording/TestFiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The dot is dropped and the case folded, so "Predigt.MP4" gives "mp4". A name without an
// extension gives an empty string, which matches no accepted type.
std::string lowerExtensionOf(const fs::path& file)
{
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return text::lower(ext);
}

struct FileFacts {
    std::int64_t bytes = 0;
    std::int64_t modified = 0;
    bool readable = false;
    bool directory = false;
};

// stat follows links, so a link is judged by its target. When it fails the defaults stay: not
// readable, not a directory, zero bytes.
FileFacts factsOf(const fs::path& file)
{
    struct stat st{};
    FileFacts facts;
    if (::stat(file.c_str(), &st) != 0) return facts;
    facts.readable = true;
    facts.directory = S_ISDIR(st.st_mode);
    facts.bytes = static_cast<std::int64_t>(st.st_size);
    facts.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    return facts;
}

// Seconds by "path|size|modified": a changed file gets a new key, so nothing goes stale.
class DurationCache {
public:
    static DurationCache& shared()
    {
        // Allocated once and never destroyed, so a thread still running while the process exits
        // cannot meet a destroyed cache.
        static auto* cache = new DurationCache;
        return *cache;
    }

    std::optional<double> duration(const fs::path& file, const std::string& key)
    {
        {
            std::lock_guard lock(mutex_);
            if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        }
        // Opening the file takes a while; other callers go on meanwhile.
        const double seconds = ReplayInput(file).duration();
        // A length that is zero, negative, NaN or infinite counts as unknown and is not stored, so
        // such a file is opened again at the next request.
        if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
        // The mutex was free in between, so two callers may have measured the same file; the later
        // one just overwrites the entry under the same key.
        std::lock_guard lock(mutex_);
        // Entries of changed files are not removed singly. Emptying the whole map keeps it at 501
        // entries at most, at the price of measuring again.
        if (cache_.size() > 500) cache_.clear();
        cache_[key] = seconds;
        return seconds;
    }

private:
    std::mutex mutex_;
    std::map<std::string, double> cache_;
};

std::string durationKey(const fs::path& file, const FileFacts& facts)
{
    return file.string() + "|" + std::to_string(facts.bytes) + "|" + std::to_string(facts.modified);
}

std::string trimmedFolder(const std::string& text) { return std::string(text::trim(text)); }

// A missing or unreadable folder sets ec and yields an empty list instead of an exception; an
// error midway keeps the names read so far.
std::vector<TestFiles::File> filesIn(const TestFiles::Folder& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.url, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::compareNatural(a, b) < 0; });
    std::vector<TestFiles::File> out;
    for (const auto& name : names) {
        if (name.starts_with(".")) continue;
        const fs::path url = folder.url / name;
        if (!TestFiles::isAccepted(url)) continue;
        const auto facts = factsOf(url);
        // A directory can carry a media extension too, such as "x.mp4".
        if (facts.directory) continue;
        TestFiles::File file;
        file.id = folder.id + "/" + name;
        file.name = name;
        file.folder = folder.id;
        file.url = url;
        // A file whose facts cannot be read stays in the list, with size 0.
        file.bytes = facts.readable ? facts.bytes : 0;
        file.seconds = DurationCache::shared().duration(url, durationKey(url, facts));
        out.push_back(std::move(file));
    }
    return out;
}

} // namespace

bool TestFiles::isVideo(const fs::path& file)
{
    const auto ext = lowerExtensionOf(file);
    return ext == "mp4" || ext == "mov" || ext == "m4v";
}

bool TestFiles::isAccepted(const fs::path& file)
{
    const auto ext = lowerExtensionOf(file);
    return isVideo(file) || ext == "wav" || ext == "m4a" || ext == "mp3" || ext == "aif" || ext == "aiff";
}

std::vector<TestFiles::Folder> TestFiles::folders(const AppSettings& settings, const fs::path& dataDirectory,
                                                  const std::optional<fs::path>& shipped)
{
    std::vector<Folder> out;
    // Text of nothing but blanks counts as not set. The label keeps the trimmed text as typed; the
    // tilde is expanded for the path alone.
    if (auto own = trimmedFolder(settings.testFilesFolder); !own.empty())
        out.push_back({"ordner", own, AppPaths::expandTilde(own)});
    if (auto video = trimmedFolder(settings.testVideoFolder); !video.empty())
        out.push_back({"video", video, AppPaths::expandTilde(video)});
    out.push_back({"daten", "Datenordner/testdateien", dataDirectory / "testdateien"});
    if (shipped) out.push_back({"app", "In der App", *shipped});
    return out;
}

std::vector<TestFiles::File> TestFiles::files(const std::vector<Folder>& folders)
{
    std::vector<File> out;
    for (const auto& folder : folders) {
        auto some = filesIn(folder);
        out.insert(out.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return out;
}

std::optional<TestFiles::File> TestFiles::file(std::string_view id, const std::vector<Folder>& folders)
{
    // The length counts code points, not bytes, and ".." is refused anywhere in the id, even
    // inside a name.
    if (text::codePointCount(id) > 600 || id.find("..") != std::string_view::npos) return std::nullopt;
    int pieces = 0;
    // Counts the non-empty pieces between slashes: "daten/a.wav" gives 2, "daten/x/a.wav" 3,
    // "daten/" 1. Without a further slash the piece ends at the id's length, and the next begin
    // lies past it, which ends the loop.
    for (std::size_t begin = 0; begin <= id.size();) {
        const auto slash = std::min(id.find('/', begin), id.size());
        if (slash > begin) ++pieces;
        begin = slash + 1;
    }
    if (pieces != 2) return std::nullopt;
    for (const auto& folder : folders) {
        if (!id.starts_with(folder.id + "/")) continue;
        // The folder is listed again and ids are compared, instead of a path being built from the
        // id, so the result is a file the listing contains. Durations of the folder's other files
        // are looked up on the way.
        for (auto& f : filesIn(folder))
            if (f.id == id) return std::move(f);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> TestFiles::id(const fs::path& file, const std::vector<Folder>& folders)
{
    // Compares paths as text without touching the disk: links are not resolved, and the file need
    // neither exist nor have an accepted type.
    const auto parent = file.parent_path().lexically_normal();
    for (const auto& folder : folders)
        if (folder.url.lexically_normal() == parent) return folder.id + "/" + file.filename().string();
    return std::nullopt;
}

std::optional<double> TestFiles::duration(const fs::path& file)
{
    const auto facts = factsOf(file);
    if (!facts.readable) return std::nullopt;
    return DurationCache::shared().duration(file, durationKey(file, facts));
}

std::string TestFiles::formatTime(double seconds)
{
    // Fractions are cut off and negative values become 0: 59.9 gives "0:59", 3725.9 gives
    // "1:02:05".
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char buffer[32];
    if (whole < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return buffer;
}

} // namespace kelvane

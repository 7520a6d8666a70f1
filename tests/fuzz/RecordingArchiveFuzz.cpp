// A recorded session's transcript.json and session.json of any content: the archive answers
// without failing, and every sentence it reads back has the fields a sentence needs.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.hpp"
#include "core/util/JSON.hpp"
#include "server/RecordingArchive.hpp"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Made once and never destroyed, so the clean-up at exit still finds it.
const fs::path& archiveFolder()
{
    static const fs::path* folder = [] {
        auto* dir = new fs::path(fs::temp_directory_path() / ("kelvane-fuzz-archive-" + std::to_string(::getpid())));
        fs::create_directories(*dir / "2026-03-01_0930");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(archiveFolder(), ignored);
        });
        return dir;
    }();
    return *folder;
}

void write(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    const RecordingArchive archive{archiveFolder()};
    const fs::path session = archiveFolder() / "2026-03-01_0930";
    write(session / "transcript.json", all);
    write(session / "session.json", all);

    const auto sentences = archive.transcript("2026-03-01_0930");
    for (std::size_t i = 1; i < sentences.size(); ++i)
        fuzz::check(sentences[i - 1].seq <= sentences[i].seq, "a transcript out of seq order");
    const auto entry = archive.entry("2026-03-01_0930");
    fuzz::check(entry.id == "2026-03-01_0930", "the entry names another session");
    (void)entry.json().dump();
    (void)archive.startedAt("2026-03-01_0930");
    return 0;
}

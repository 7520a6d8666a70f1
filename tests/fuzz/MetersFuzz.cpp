// The usage meters' files (tokens.json, claude-minutes.json) of any content: a broken file
// starts the meter empty, and whatever was read is reported without overflow.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzSupport.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-fuzz-meters-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fuzz::fail("no temporary folder");
        return std::filesystem::path(pattern);
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = folder() / "meter.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const TokenUsageStore tokens(file);
    for (double now : {0.0, 1.7e9, -1.0e9, 4.0e12}) (void)tokens.summary(now);
    (void)tokens.totalUSD();
    for (const auto& [hour, bucket] : tokens.buckets()) {
        (void)hour;
        const JSON written = bucket;
        fuzz::check(written.get<TokenUsageStore::Bucket>() == bucket, "a bucket reads back differently");
    }

    const TranslationMinuteMeter minutes(file);
    const auto saved = minutes.saved();
    (void)minutes.usdPerMinute(saved.usd + 1.0, 1.7e9);
    const JSON written = saved;
    fuzz::check(written.get<TranslationMinuteMeter::Saved>() == saved, "the minute meter reads back differently");
    return 0;
}

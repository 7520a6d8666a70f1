#include "platform/speech/WhisperModels.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include <whisper.h>

#include "core/control/SpeechModelController.hpp"
#include "core/speech/WhisperGgmlFile.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/SpeechModels.hpp"

namespace kelvane {
namespace fs = std::filesystem;

namespace {

// Size classes, smallest first; the index is the rank.
constexpr std::array<const char*, 8> whisperSizes{"tiny",     "base",     "small",    "medium",
                                                  "large-v1", "large-v2", "large-v3", "large-v3-turbo"};
constexpr std::array<const char*, 3> whisperQuantisations{"-q8_0", "-q5_1", "-q5_0"};

int sizeRank(const std::string& size)
{
    if (size == "large") return 4;
    for (std::size_t i = 0; i < whisperSizes.size(); ++i)
        if (size == whisperSizes[i]) return int(i);
    return -1;
}

// Lower is better: unquantised first.
int quantisationRank(const std::string& name)
{
    for (std::size_t i = 0; i < whisperQuantisations.size(); ++i)
        if (name.ends_with(whisperQuantisations[i])) return int(i) + 1;
    return 0;
}

bool whisperModelBefore(const WhisperModelFile& a, const WhisperModelFile& b, bool english)
{
    int ra = sizeRank(a.size), rb = sizeRank(b.size);
    if (ra != rb) return ra > rb;
    // English-only models of a size recognise English better than the multilingual one.
    if (a.multilingual != b.multilingual) return english ? !a.multilingual : a.multilingual;
    int qa = quantisationRank(a.name), qb = quantisationRank(b.name);
    if (qa != qb) return qa < qb;
    return a.name < b.name;
}

struct ModelReader {
    std::ifstream in;
    std::uintmax_t size = 0;
    std::uintmax_t at = 0;
    std::string file;

    [[noreturn]] void fail(const std::string& what) const
    {
        throw SpeechModelError("Whisper-Modell " + file + " ist unvollständig oder beschädigt: " + what);
    }
    std::int32_t i32(const char* what)
    {
        std::int32_t v = 0;
        if (size - at < sizeof v || !in.read(reinterpret_cast<char*>(&v), sizeof v)) fail(what);
        at += sizeof v;
        return v;
    }
    void skip(std::uintmax_t n, const std::string& what)
    {
        if (size - at < n) fail(what + " endet nach dem Dateiende");
        at += n;
        in.seekg(std::streamoff(at));
    }
    std::string text(std::uint32_t n, const char* what)
    {
        if (size - at < n) fail(what);
        std::string s(n, '\0');
        in.read(s.data(), n);
        at += n;
        return s;
    }
};

// Bytes per block and elements per block of the ggml types a Whisper file may hold.
std::optional<std::pair<int, int>> ggmlTypeSize(std::int32_t type)
{
    switch (type) {
    case 0: return std::pair{4, 1};   // f32
    case 1: return std::pair{2, 1};   // f16
    case 2: return std::pair{18, 32}; // q4_0
    case 3: return std::pair{20, 32}; // q4_1
    case 6: return std::pair{22, 32}; // q5_0
    case 7: return std::pair{24, 32}; // q5_1
    case 8: return std::pair{34, 32}; // q8_0
    default: return std::nullopt;
    }
}

} // namespace

WhisperModels::WhisperModels(fs::path folder) : folder_(std::move(folder)) {}

WhisperModels WhisperModels::preferring(std::string name) const
{
    WhisperModels models(folder_);
    models.preferred_ = std::move(name);
    return models;
}

const WhisperModels& WhisperModels::standard()
{
    static const WhisperModels models(SpeechModels::modelsFolder());
    return models;
}

std::optional<std::string> WhisperModels::whisperLanguage(const SourceLanguage& language)
{
    auto code = language.rawValue.substr(0, language.rawValue.find('-'));
    if (code.empty() || code == "auto") return std::nullopt;
    // Whisper names a few languages by older codes; the rest of its list is ISO 639-1.
    static const std::map<std::string, std::string, std::less<>> aliases = {{"nb", "no"}, {"jv", "jw"}};
    if (auto alias = aliases.find(code); alias != aliases.end()) code = alias->second;
    // Looked up in Whisper's own list: asking whisper_lang_id about a code it lacks prints an
    // error line on standard error, for every language of the day on every start.
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> out;
        for (int id = 0; id <= whisper_lang_max_id(); ++id)
            if (const char* name = whisper_lang_str(id)) out.insert(name);
        return out;
    }();
    if (!known.contains(code)) return std::nullopt;
    return code;
}

std::optional<WhisperModelFile> WhisperModels::parse(const fs::path& path)
{
    auto file = path.filename().string();
    if (!file.starts_with("ggml-") || !file.ends_with(".bin")) return std::nullopt;
    WhisperModelFile model{path, file.substr(5, file.size() - 9), {}, true};
    auto rest = model.name;
    for (const char* q : whisperQuantisations)
        if (rest.ends_with(q)) rest.resize(rest.size() - std::string_view(q).size());
    if (rest.ends_with(".en")) {
        model.multilingual = false;
        rest.resize(rest.size() - 3);
    }
    if (sizeRank(rest) < 0) return std::nullopt;
    // The large models have no English-only form.
    if (!model.multilingual && sizeRank(rest) > 3) return std::nullopt;
    model.size = rest;
    return model;
}

std::optional<std::string> WhisperModels::fileName(const std::string& name)
{
    auto model = parse("ggml-" + name + ".bin");
    // "x/ggml-base" would parse as the file name "ggml-base.bin" in a folder of its own.
    if (!model || model->name != name) return std::nullopt;
    return "ggml-" + name + ".bin";
}

std::vector<WhisperModelFile> WhisperModels::all() const
{
    std::vector<WhisperModelFile> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (auto model = parse(it->path())) found.push_back(*model);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return whisperModelBefore(a, b, false); });
    return found;
}

std::optional<WhisperModelFile> WhisperModels::find(const SourceLanguage& language) const
{
    auto code = whisperLanguage(language);
    if (!code) return std::nullopt;
    bool english = *code == "en";
    auto models = all();
    std::sort(models.begin(), models.end(),
              [english](const auto& a, const auto& b) { return whisperModelBefore(a, b, english); });
    // The named model first; the others keep their order behind it, so a named model that is
    // missing or broken leaves the choice as it was without a name.
    std::stable_partition(models.begin(), models.end(),
                          [&](const auto& model) { return !preferred_.empty() && model.name == preferred_; });
    for (const auto& model : models) {
        if (!model.multilingual && !english) continue;
        try {
            check(model.path);
        } catch (const SpeechModelError&) {
            continue;
        }
        return model;
    }
    return std::nullopt;
}

void WhisperModels::check(const fs::path& path)
{
    ModelReader r;
    r.file = path.filename().string();
    std::error_code ec;
    r.size = fs::file_size(path, ec);
    if (ec) throw SpeechModelError("Whisper-Modell " + r.file + " nicht lesbar: " + ec.message());
    r.in.open(path, std::ios::binary);
    if (!r.in) throw SpeechModelError("Whisper-Modell " + r.file + " nicht lesbar");

    if (std::uint32_t(r.i32("zu kurz")) != 0x67676d6c) r.fail("keine ggml-Datei");
    std::array<std::int32_t, 11> h{};
    for (auto& v : h) v = r.i32("Kopf zu kurz");
    const auto [vocab, audioCtx, audioState, audioHeads, audioLayers, textCtx, textState, textHeads, textLayers, mels,
                ftype] = h;
    if (vocab < 51864 || vocab > 52000 || audioLayers < 1 || audioLayers > whisperMaxLayers || textLayers < 1 ||
        textLayers > whisperMaxLayers || audioState < 1 || textState != audioState || mels < 1 ||
        mels > whisperMaxMelBands || audioHeads < 1 || textHeads < 1 || audioCtx < 1 || textCtx < 1 || ftype < 0)
        r.fail("unmögliche Kopfwerte");
    std::int32_t nMel = r.i32("Filter fehlen"), nFFT = r.i32("Filter fehlen");
    if (nMel < 1 || nMel > whisperMaxMelBands || nFFT < 1 || nFFT > 4096) r.fail("unmögliche Filtergröße");
    r.skip(std::uintmax_t(nMel) * std::uintmax_t(nFFT) * 4, "Filterbank");
    std::int32_t tokens = r.i32("Vokabular fehlt");
    if (tokens < 0 || tokens > vocab) r.fail("unmögliche Vokabulargröße");
    for (std::int32_t i = 0; i < tokens; ++i) {
        auto length = std::uint32_t(r.i32("Vokabular zu kurz"));
        if (length > 1024) r.fail("unmögliches Token");
        r.skip(length, "Vokabular");
    }
    const std::int64_t expected = 11 + 15 * std::int64_t(audioLayers) + 24 * std::int64_t(textLayers);
    std::int64_t count = 0;
    while (r.at < r.size) {
        std::int32_t dims = r.i32("Tensorkopf zu kurz"), nameLength = r.i32("Tensorkopf zu kurz"),
                     type = r.i32("Tensorkopf zu kurz");
        auto typeSize = ggmlTypeSize(type);
        if (dims < 1 || dims > 4 || nameLength < 1 || nameLength > 256 || !typeSize) r.fail("unmöglicher Tensorkopf");
        // Four dimensions of up to 2^31 overflow 64 bits: every product is checked, so that a
        // wrapped size cannot pass as one the file holds.
        std::uintmax_t elements = 1;
        bool fits = true;
        for (std::int32_t d = 0; d < dims; ++d) {
            std::int32_t n = r.i32("Tensorkopf zu kurz");
            if (n < 1) r.fail("unmögliche Tensorgröße");
            fits = fits && !__builtin_mul_overflow(elements, std::uintmax_t(n), &elements);
        }
        auto name = r.text(std::uint32_t(nameLength), "Tensorname zu kurz");
        if (elements % std::uintmax_t(typeSize->second) != 0) r.fail("Tensor " + name + " passt nicht zu seinem Typ");
        std::uintmax_t bytes = 0;
        if (!fits || __builtin_mul_overflow(elements / std::uintmax_t(typeSize->second),
                                            std::uintmax_t(typeSize->first), &bytes))
            r.fail("Tensor " + name + " größer als die Datei");
        r.skip(bytes, "Tensor " + name);
        ++count;
    }
    if (count != expected) r.fail(std::to_string(count) + " von " + std::to_string(expected) + " Tensoren vorhanden");
}

std::string WhisperModels::chosenDownload()
{
    const char* chosen = std::getenv("KELVANELIVE_WHISPER_MODEL");
    if (chosen && *chosen && fileName(chosen)) return chosen;
    return SpeechModelController::standard;
}

std::string WhisperModels::missingText(const SourceLanguage& language) const
{
    return "Sprachmodell für " + language.rawValue + " fehlt: ggml-" + chosenDownload() + ".bin in " +
           folder_.string() + " ablegen";
}

} // namespace kelvane

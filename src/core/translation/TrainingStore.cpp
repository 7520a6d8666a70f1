#include "core/translation/TrainingStore.hpp"

#include <ctime>
#include <system_error>
#include <utility>

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

fs::path trainingAsidePath(const fs::path& path)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    // Lower case like every file name the program makes.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = path.string() + ".unlesbar-" + stamp;
    fs::path target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    return target;
}

// Gives examples without an id their stable one; true when any was missing.
bool fillMissingIDs(JSON& file)
{
    if (!file.is_object()) return false;
    auto examples = file.find("examples");
    if (examples == file.end() || !examples->is_array()) return false;
    bool filled = false;
    for (auto& example : *examples) {
        if (!example.is_object()) continue;
        auto id = example.find("id");
        if (id != example.end() && !id->is_null()) continue;
        auto text = example.find("text");
        if (text == example.end() || !text->is_string()) continue; // decoding reports it
        auto source = example.find("source");
        const std::string code = source != example.end() && source->is_string() ? source->get<std::string>() : "";
        example["id"] = TrainingStore::stableExampleID(code, text->get_ref<const std::string&>());
        filled = true;
    }
    return filled;
}

} // namespace

TrainingStore::TrainingStore(fs::path url) : url_(std::move(url)) {}

TrainingStore TrainingStore::nextTo(const fs::path& file)
{
    return TrainingStore(file.parent_path() / "training.json");
}

std::string TrainingStore::stableExampleID(std::string_view source, std::string_view text)
{
    std::string input = "kelvane-example\n" + std::string(source) + "\n" + std::string(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 16)
        throw std::runtime_error("SHA-256 nicht verfügbar");
    // Shaped like a version-5 (name-based) UUID, so it reads like the random ones.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

void TrainingStore::load()
{
    removeStaleTemporaries(url_);
    data_ = {};
    loadProblem_.reset();
    const std::string name = url_.filename().string();
    std::optional<std::string> bytes;
    try {
        bytes = readStoreFile(url_, largeStoreFileLimit);
    } catch (const FileError& e) {
        brokenOnDisk_ = true;
        spdlog::error("Trainingsdatei {} nicht lesbar: {}", url_.string(), e.what());
        std::error_code ec;
        loadProblem_ = name + (fs::is_directory(url_, ec) ? " ist ein Ordner" : " nicht lesbar") +
                       ", das Training startet leer; Speichern schlägt fehl, bis sie ersetzt ist";
        return;
    }
    brokenOnDisk_ = false;
    if (!bytes) return;
    bool idsFilled = false;
    try {
        JSON file = json::parse(*bytes);
        // Any other value would decode as empty training and be written over by the next save.
        if (!file.is_object()) throw DecodeError("", "expected an object");
        idsFilled = fillMissingIDs(file);
        data_ = json::decode<TrainingData>(file).sanitized();
    } catch (const std::exception& e) {
        brokenOnDisk_ = true;
        data_ = {};
        spdlog::error("Trainingsdatei {} fehlerhaft, sie wird vor dem nächsten Speichern beiseitegelegt: {}",
                      url_.string(), e.what());
        loadProblem_ = name + " fehlerhaft (kein Training dieses Programms), das Training startet leer; die Datei "
                              "wird vor dem nächsten Speichern beiseitegelegt";
        return;
    }
    if (!idsFilled) return;
    try {
        write();
    } catch (const std::exception& e) {
        // The ids are derived from the examples, so the next load finds the same ones.
        spdlog::warn("Trainingsdatei {}: neue Kennungen nicht gespeichert: {}", url_.string(), e.what());
    }
}

void TrainingStore::replace(const TrainingData& data)
{
    auto before = std::exchange(data_, data.sanitized());
    try {
        write();
    } catch (...) {
        // What is not on disk is not kept either: the next start would not have it.
        data_ = std::move(before);
        throw;
    }
}

void TrainingStore::copyAsideBroken()
{
    if (!brokenOnDisk_) return;
    std::error_code ec;
    if (!fs::exists(url_, ec)) {
        brokenOnDisk_ = false;
        return;
    }
    // A folder in the file's place holds nothing of ours to keep; the write fails on it and says so.
    if (fs::is_directory(url_, ec)) return;
    const fs::path target = trainingAsidePath(url_);
    if (!fs::copy_file(url_, target, fs::copy_options::none, ec)) {
        spdlog::error("Fehlerhafte Trainingsdatei {} nicht beiseitelegbar: {}", url_.string(), ec.message());
        throw FileError("Fehlerhafte Trainingsdatei nicht beiseitelegbar " + url_.string() + ": " + ec.message());
    }
    spdlog::warn("Fehlerhafte Trainingsdatei vor dem Überschreiben beiseitegelegt als {}", target.string());
    keptAside_ = target;
    brokenOnDisk_ = false;
}

void TrainingStore::write()
{
    const std::string contents = [&] {
        try {
            return json::dumpPretty(json::encode(data_));
        } catch (const JSON::type_error& e) {
            throw EncodeError(std::string("Trainingsdatei nicht schreibbar: ") + e.what());
        }
    }();
    checkStoreLimit(url_, contents.size(), largeStoreFileLimit);
    copyAsideBroken();
    writeFileAtomically(url_, contents);
}

} // namespace kelvane

// The small store files beside settings.json, each of any content, opened as the program opens
// it; the first byte of the input chooses the file, the rest is its content:
//   0 control-adapters.json  (ControlSettingsFile)
//   1 resume-session.json    (ResumeStore, and the resume plan made of it)
//   2 elevenlabs-credits.json (ElevenCreditMeter, calibrated once so that it writes)
//   3 training.json          (TrainingStore)
// A file that does not decode is kept aside whole; what was read is written and read back as
// the same value, so a save never turns a readable file into one the next start must put aside.

#include "FuzzFolder.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/accounts/ControlSettingsFile.hpp"
#include "engine/session/Resume.hpp"

using namespace kelvane;

namespace {

// The one file a store kept aside in the folder, as it is.
std::optional<std::string> keptAsideBytes(const std::filesystem::path& file)
{
    std::optional<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::folder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path() == file || !name.starts_with(file.filename().string())) continue;
        fuzz::check(!found, "a broken file was kept aside twice");
        found = readFile(entry.path());
    }
    return found;
}

void controlAdapters(std::string_view bytes)
{
    const auto file = fuzz::folder() / ControlSettingsFile::fileName;
    fuzz::writeInput(file, bytes);
    const ControlSettingsFile store(file);
    const auto loaded = store.load();
    if (loaded.keptAside) {
        fuzz::check(loaded.settings == ControlSettings(), "a file kept aside did not give the defaults");
        fuzz::check(readFile(*loaded.keptAside) == std::string(bytes), "the file kept aside is not the file as it was");
        fuzz::check(!std::filesystem::exists(file), "a file kept aside is still in its place");
        return;
    }
    store.save(loaded.settings);
    const auto reread = store.load();
    fuzz::check(!reread.keptAside, "written adapter settings were kept aside at the next start");
    fuzz::check(reread.settings == loaded.settings, "written adapter settings read back differently");
}

void resumeSession(std::string_view bytes)
{
    const auto file = fuzz::folder() / ResumeStore::fileName;
    fuzz::writeInput(file, bytes);
    const ResumeStore store(fuzz::folder());
    const auto state = store.load();
    if (!state) {
        fuzz::check(keptAsideBytes(file) == std::string(bytes),
                    "an unreadable resume state was not kept aside as it was");
        return;
    }
    for (double now : {0.0, state->savedAt, state->savedAt + 60, 1.7e9, -1.0e300, 1.0e300})
        (void)ResumeRules::plan(state, now);
    fuzz::check(store.save(*state), "a resume state that was read could not be written");
    fuzz::check(store.load() == state, "a written resume state reads back differently");
}

void creditCalibration(std::string_view bytes)
{
    const auto file = fuzz::folder() / "elevenlabs-credits.json";
    fuzz::writeInput(file, bytes);
    const JSON parsed = JSON::parse(bytes, nullptr, false);
    const bool object = !parsed.is_discarded() && parsed.is_object();
    double calibrated = 0;
    {
        ElevenCreditMeter meter(file);
        if (!object)
            fuzz::check(keptAsideBytes(file) == std::string(bytes),
                        "a calibration that is no JSON object was not kept aside as it was");
        (void)meter.snapshot(0);
        // Two account readings 600 characters apart calibrate the meter, which writes its file.
        meter.setPaidLanguages({"en"}, 0);
        meter.recordAccount(1000, 100000, 1.8e9, "creator", 0);
        meter.recordCharacters(600, "en", 100);
        meter.recordAccount(1700, 100000, 1.8e9, "creator", 200);
        (void)meter.snapshot(200);
        calibrated = meter.creditsPerCharacter();
    }
    const ElevenCreditMeter reread(file);
    fuzz::check(reread.creditsPerCharacter() == calibrated, "a written calibration reads back differently");
}

void training(std::string_view bytes)
{
    const auto file = fuzz::folder() / "training.json";
    fuzz::writeInput(file, bytes);
    TrainingStore store(file);
    store.load();
    const TrainingData read = store.data();
    store.replace(read);
    if (store.keptAside())
        fuzz::check(readFile(*store.keptAside()) == std::string(bytes),
                    "the file kept aside is not the file as it was");
    fuzz::check(store.data() == read, "saving changed the training data");
    TrainingStore reread(file);
    reread.load();
    fuzz::check(reread.data() == read, "a written training file reads back differently");
    // A file found broken is kept aside at the next write.
    reread.replace(reread.data());
    fuzz::check(!reread.keptAside(), "a written training file was broken at the next start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readerByFirstByte(data, size, {controlAdapters, resumeSession, creditCalibration, training});
}

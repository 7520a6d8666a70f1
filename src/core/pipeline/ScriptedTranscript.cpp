#include "core/pipeline/ScriptedTranscript.hpp"

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto scriptedTranscriptPartialFields = std::tuple{
    json::field("text", &ScriptedTranscript::Partial::text),
    json::field("at", &ScriptedTranscript::Partial::at),
};

constexpr auto scriptedTranscriptEntryFields = std::tuple{
    json::field("text", &ScriptedTranscript::Entry::text),
    json::field("start", &ScriptedTranscript::Entry::start),
    json::field("end", &ScriptedTranscript::Entry::end),
    json::field("partials", &ScriptedTranscript::Entry::partials),
};

} // namespace

void to_json(JSON& j, const ScriptedTranscript::Partial& v) { json::putFields(j, v, scriptedTranscriptPartialFields); }
void from_json(const JSON& j, ScriptedTranscript::Partial& v)
{
    v = json::readFields(j, scriptedTranscriptPartialFields);
}
void to_json(JSON& j, const ScriptedTranscript::Entry& v) { json::putFields(j, v, scriptedTranscriptEntryFields); }
void from_json(const JSON& j, ScriptedTranscript::Entry& v) { v = json::readFields(j, scriptedTranscriptEntryFields); }

void to_json(JSON& j, const ScriptedTranscript& t) { j = json::encode(t.entries); }

void from_json(const JSON& j, ScriptedTranscript& t)
{
    t.entries = json::decode<std::vector<ScriptedTranscript::Entry>>(j);
}

ScriptedTranscript ScriptedTranscript::load(const std::filesystem::path& file)
{
    auto text = readFile(file);
    if (!text) throw FileError("Skriptdatei nicht gefunden: " + file.string());
    return json::decode<ScriptedTranscript>(json::parse(*text));
}

void ScriptedTranscript::save(const std::filesystem::path& file) const
{
    writeFileAtomically(file, json::dumpPretty(json::encode(*this)));
}

} // namespace kelvane

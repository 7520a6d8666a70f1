#include "core/pipeline/ScriptedTranscript.hpp"

#include "core/util/AtomicFile.hpp"

namespace kelvane {

void to_json(Json& j, const ScriptedTranscript::Partial& p)
{
    j = Json::object();
    json::put(j, "text", p.text);
    json::put(j, "at", p.at);
}

void from_json(const Json& j, ScriptedTranscript::Partial& p)
{
    p.text = json::require<std::string>(j, "text");
    p.at = json::require<double>(j, "at");
}

void to_json(Json& j, const ScriptedTranscript::Entry& e)
{
    j = Json::object();
    json::put(j, "text", e.text);
    json::put(j, "start", e.start);
    json::put(j, "end", e.end);
    json::put(j, "partials", e.partials);
}

void from_json(const Json& j, ScriptedTranscript::Entry& e)
{
    e.text = json::require<std::string>(j, "text");
    e.start = json::require<double>(j, "start");
    e.end = json::require<double>(j, "end");
    e.partials = json::optional<std::vector<ScriptedTranscript::Partial>>(j, "partials");
}

void to_json(Json& j, const ScriptedTranscript& t) { j = json::encode(t.entries); }

void from_json(const Json& j, ScriptedTranscript& t)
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

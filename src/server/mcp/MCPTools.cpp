// The 28 tools of the MCP endpoint in their fixed order. The texts are the interface: an
// assistant reads them to choose a tool, so they stay exactly as they are (a golden file in
// the tests holds them). Key names are the Linux desktop's ("Strg+Z").

#include <algorithm>

#include "core/control/ControllerError.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/VideoSpeakerController.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/settings/VideoSpeakerSettings.hpp"
#include "core/util/JSON.hpp"
#include "server/api/APIOperations.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/history/HistoryRoutes.hpp"
#include "server/mcp/MCP.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

using MCP::integerProperty;
using MCP::stringProperty;
using MCP::ToolOutput;

// Both braces hold pairs that start with a string, so the result is a JSON object with two
// members, one property of an input schema. A property with more keywords (an enum, bounds, items)
// comes from the MCP builders or is written out where it is used.
JSON mcpTyped(const char* type, std::string description) { return JSON{{"type", type}, {"description", description}}; }
JSON mcpBoolean(std::string description) { return mcpTyped("boolean", std::move(description)); }

// Shared by the two tools that take "lang", transkript and transkripte_durchsuchen. Both hand the
// argument to LangFilter::parse, so the one text has to describe what that parser accepts.
const char* const mcpLangDescription =
    "Übersetzungen: Sprachcodes mit Komma (\"en\", \"en,fa\") oder \"*\" für alle; leer = nur Original.";

// Turns a constant list of the settings into the strings that stringProperty takes. The enum in
// the schema then follows the settings: a mode or raster preset added there appears in the tool
// without a change here.
std::vector<std::string> mcpListOf(const auto& values) { return {values.begin(), values.end()}; }

// The type is "number" rather than "integer", so a crop may lie at 12.5 percent. The lower bound
// is the caller's: 0 for the corner x and y, 2 for the width b and height h, which keeps a crop of
// no size out of the schema.
JSON mcpPercent(int minimum) { return JSON{{"type", "number"}, {"minimum", minimum}, {"maximum", 100}}; }

// The parsed bytes of a session answer; bytes that are no JSON end the tool.
JSON mcpParsed(const std::string& bytes) { return JSON::parse(bytes); }

// Collects the table while the three group functions run. Each call of api or direct appends one
// finished tool, so the order of the calls is the order of the listing. api suits a tool whose
// answer is exactly the JSON of one operation; direct suits one that needs a controller, the
// shared state, the history or a text answer. The builder is gone before any tool runs, so a
// tool's function must capture copies of what it needs and never the builder.
struct MCPToolBuilder {
    RouteContext routes;
    // None leaves the choice to the history's default. Tools made with api get it without further
    // code; a direct tool that changes something has to capture it as `q = b.source` and pass it
    // on itself.
    std::optional<HistorySource> source;
    std::vector<MCP::Tool> tools;

    using Op = std::function<asio::awaitable<JSON>(APIOperations&, const JSON&)>;
    using Direct = std::function<asio::awaitable<ToolOutput>(const RouteContext&, const JSON&)>;

    // A tool over the JSON API's operations: its answer is the output.
    void api(std::string name, std::string title, bool readOnly, bool destructive, std::string description,
             JSON properties, std::vector<std::string> required, Op op)
    {
        // Wraps the operation in a function of the shape direct expects, so the tool's record is
        // filled in one place. `op` and the source are captured by value because the tool runs
        // long after this method has returned.
        direct(std::move(name), std::move(title), readOnly, destructive, std::move(description), std::move(properties),
               std::move(required),
               [op, q = source](const RouteContext& s, const JSON& arguments) -> asio::awaitable<ToolOutput> {
                   // Made anew for each call and kept in this coroutine's frame. The operation
                   // receives it by reference, so it has to live until the operation has finished.
                   APIOperations ops(s.roles(), s.apiShared(), q);
                   // The co_await must stay here. Handing the inner awaitable on to the caller
                   // instead would end this frame, and `ops` with it, before the operation had
                   // run.
                   co_return ToolOutput::json(co_await op(ops, arguments));
               });
    }

    // Fills the tool's record for both ways of adding one. `properties` and `required` only
    // describe the arguments to the assistant; nothing here checks a call against them, which is
    // why the functions below read each argument with a fallback of their own.
    void direct(std::string name, std::string title, bool readOnly, bool destructive, std::string description,
                JSON properties, std::vector<std::string> required, Direct run)
    {
        MCP::Tool tool;
        tool.name = std::move(name);
        tool.title = std::move(title);
        tool.description = std::move(description);
        // A tool without arguments passes {} here, which arrives as JSON null and not as an empty
        // object. It becomes {} again at this point, so the listing shows a schema with no
        // properties rather than "properties": null.
        tool.properties = properties.is_null() ? JSON::object() : std::move(properties);
        tool.required = std::move(required);
        tool.readOnly = readOnly;
        tool.destructive = destructive;
        // The tools hold the server, as long as the table is kept.
        tool.run = [s = routes, held = routes.keepAlive(), run = std::move(run)](const JSON& arguments) {
            // This function is no coroutine: it passes on the awaitable of `run`, which refers to
            // `s`, to `arguments` and to the captures of `run`, all of them held outside the
            // coroutine's frame. Whoever calls a tool must therefore keep both the tool and the
            // arguments alive until the awaitable is finished.
            return run(s, arguments);
        };
        tools.push_back(std::move(tool));
    }
};

// Names for the two neighbouring flags of api and direct, in the order readOnly, destructive. Both
// are plain bools, so the compiler accepts them swapped: toolReadsOnly and toolChanges belong in
// the first place, toolDestroys and toolKeepsData in the second.
constexpr bool toolReadsOnly = true;
constexpr bool toolChanges = false;
constexpr bool toolDestroys = true;
constexpr bool toolKeepsData = false;

using MCP::boolArgument;
using MCP::intArgument;
using MCP::stringArgument;

// The first twelve tools: state, languages, briefing, glossary and sessions. Despite the name,
// four of them change something: sprache_anbieten, briefing_setzen, glossar_eintrag_setzen and
// glossar_eintrag_loeschen.
void readingTools(MCPToolBuilder& b)
{
    b.api("status", "Zustand", toolReadsOnly, toolKeepsData,
          "Zustand jetzt: läuft/pausiert, Ausgangssprache, Sprachen mit Lesern/Hörern und Verzögerung, Redner und "
          "Stimmzustand, Rede/Gesang, ProPresenter-Folie, letzte seq.",
          {}, {}, [](APIOperations& ops, const JSON&) { return ops.status(); });

    b.api("sprachen", "Sprachen", toolReadsOnly, toolKeepsData,
          "Alle Sprachen der Einstellungen (auch nicht angebotene) mit Code, Namen, angeboten ja/nein und "
          "Laufzustand.",
          {}, {}, [](APIOperations& ops, const JSON&) -> asio::awaitable<JSON> {
              // The operation gives a bare list, which has to be awaited before it can be put
              // under "languages". This makes the function a coroutine, while its neighbours
              // merely pass on the operation's awaitable.
              JSON list = co_await ops.languages();
              co_return JSON{{"languages", std::move(list)}};
          });

    b.api("sprache_anbieten", "Sprache anbieten", toolChanges, toolKeepsData,
          "Sprache für Besucher anbieten oder ausblenden; unbekannter Code legt sie neu an (dann nativeName und "
          "englishName nötig). Wirkt sofort.",
          {{"code", mcpTyped("string", "Sprachcode, z. B. \"it\"")},
           {"offered", mcpBoolean("anbieten (Standard true bei neuer Sprache)")},
           {"nativeName", mcpTyped("string", "Name in eigener Schrift, z. B. \"Italiano\"")},
           {"englishName", mcpTyped("string", "Englischer Name für die Übersetzung, z. B. \"Italian\"")},
           {"rtl", mcpBoolean("Schrift von rechts nach links")}},
          {"code"}, [](APIOperations& ops, const JSON& a) {
              // A missing code, or one that is no text such as 5, goes on as an empty text. The
              // other four stay optional, so the operation can tell "not given" from a value:
              // without "offered" it receives none and not false.
              return ops.setLanguage(stringArgument(a, "code").value_or(""), boolArgument(a, "offered"),
                                     stringArgument(a, "nativeName"), stringArgument(a, "englishName"),
                                     boolArgument(a, "rtl"));
          });

    b.api("briefing_lesen", "Briefing lesen", toolReadsOnly, toolKeepsData,
          "„Hinweise für heute“ (gehen als Kontext an jede Übersetzung) und das Thema des Tages.", {}, {},
          [](APIOperations& ops, const JSON&) { return ops.briefing(); });

    b.api("briefing_setzen", "Briefing setzen", toolChanges, toolKeepsData,
          "Hinweise für heute ersetzen oder anhängen und/oder Thema setzen. Wirkt ab dem nächsten Satz. "
          "Bibelstellen in den Hinweisen werden vorbereitet.",
          {{"hints", mcpTyped("string", "Hinweise (Namen, Predigtthema, Bibelstellen, Besonderheiten)")},
           {"topic", mcpTyped("string", "Thema des Tages (kurz)")},
           {"append", mcpBoolean("an bestehende Hinweise anhängen statt ersetzen")}},
          {}, [](APIOperations& ops, const JSON& a) {
              // Comparing the optional with true folds three cases into two: only a real true
              // appends, while false, a missing value and a text such as "true" all replace the
              // hints.
              return ops.setBriefing(stringArgument(a, "hints"), stringArgument(a, "topic"),
                                     boolArgument(a, "append") == true);
          });

    b.api("glossar_lesen", "Glossar lesen", toolReadsOnly, toolKeepsData,
          "Glossar-Einträge (Begriff, Übersetzungen je Sprache, Notiz, Gruppe, Kern, Regel, Hörfehler), optional "
          "gefiltert.",
          {{"query", mcpTyped("string", "Suchtext in Begriff, Übersetzung, Hörfehler, Notiz")},
           {"group", mcpTyped("string", "nur diese Gruppe")},
           {"limit", integerProperty("höchstens so viele Einträge (Standard 300)", 1)}},
          {}, [](APIOperations& ops, const JSON& a) {
              // 300 stands in only when "limit" is missing or no usable number. A limit of 2.9
              // arrives as 2 and the text "20" as 300, while a number below the schema's minimum
              // is passed on as it is.
              return ops.glossary(stringArgument(a, "query"), stringArgument(a, "group"), intArgument(a, "limit", 300));
          });

    // The object form of one misheard entry. Only "heard" is required; the schema of
    // glossar_eintrag_setzen offers this form next to a plain text through "anyOf", so one list
    // may mix both.
    const JSON misheardItem{{"type", "object"},
                            {"properties",
                             {{"heard", {{"type", "string"}}},
                              {"replace", {{"type", "string"}}},
                              {"context", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
                            {"required", JSON::array({"heard"})}};
    // The operation gets the whole argument object instead of single values. It needs to see which
    // keys are there at all, since a field that was not passed must stay unchanged while a passed
    // one is applied.
    b.api("glossar_eintrag_setzen", "Glossar-Eintrag setzen", toolChanges, toolKeepsData,
          "Eintrag anlegen oder ändern (Suche nach term ohne Groß/Klein). Nur übergebene Felder ändern sich; "
          "translations wird zusammengeführt (leerer Text löscht die Sprache), misheard ersetzt die Liste. Wirkt "
          "sofort.",
          {{"term", mcpTyped("string", "Begriff, wie er im Deutschen geschrieben wird")},
           {"newTerm", mcpTyped("string", "neuer Begriff (umbenennen)")},
           {"translations",
            {{"type", "object"},
             {"additionalProperties", {{"type", "string"}}},
             {"description", "Sprachcode → Übersetzung, z. B. {\"en\": \"church festival\"}"}}},
           {"note", mcpTyped("string", "Notiz für die Übersetzung")},
           {"group", mcpTyped("string", "Gruppe, z. B. \"Namen\"")},
           {"core", mcpBoolean("true = immer im Prompt, false = nur bei Treffer im Satz")},
           {"rule", stringProperty("Denglisch-Regel", {"", "bleibt englisch", "wird übersetzt"})},
           {"misheard",
            {{"type", "array"},
             {"description",
              "Hörfehler der Erkennung, die zu term korrigiert werden (Text oder {heard, replace, context})"},
             {"items", {{"anyOf", JSON::array({JSON{{"type", "string"}}, misheardItem})}}}}},
           {"uncertain", mcpBoolean("Übersetzung noch unsicher")}},
          {"term"}, [](APIOperations& ops, const JSON& a) { return ops.setGlossaryEntry(a); });

    // One of the two tools marked as destructive, with sitzung_steuern. The other changing tools
    // carry toolKeepsData.
    b.api("glossar_eintrag_loeschen", "Glossar-Eintrag löschen", toolChanges, toolDestroys,
          "Eintrag mit diesem Begriff löschen (ohne Groß/Klein). Wirkt sofort.",
          {{"term", mcpTyped("string", "Begriff")}}, {"term"}, [](APIOperations& ops, const JSON& a) {
              return ops.deleteGlossaryEntry(stringArgument(a, "term").value_or(""));
          });

    b.direct("glossar_vorschlaege", "Glossar-Vorschläge", toolReadsOnly, toolKeepsData,
             "Kandidaten fürs Glossar aus den letzten Transkripten: Namen und Wörter außerhalb des deutschen "
             "Wortschatzes, die oft vorkommen und fehlen, dazu mögliche Hörfehler bekannter Begriffe. Vorschläge "
             "prüfen, nicht blind eintragen.",
             {{"sessions", integerProperty("so viele letzte Aufnahmen (Standard 5, dazu die laufende)", 1, 50)},
              {"minCount", integerProperty("mindestens so oft vorgekommen (Standard 3)", 2, 50)}},
             {}, [](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
                 // The bounds in the schema are only a statement to the assistant, so they are
                 // applied here again. With sessions = 500 the controller gets 50, with 0 it gets
                 // 1. Change both places together. The explicit type is needed because std::clamp
                 // wants one type for all three values.
                 const auto sessions = std::clamp<std::int64_t>(intArgument(a, "sessions", 5), 1, 50);
                 // The lower bound is 2 here, so a word seen a single time can't be asked for:
                 // minCount = 1 becomes 2.
                 const auto minCount = std::clamp<std::int64_t>(intArgument(a, "minCount", 3), 2, 50);
                 const auto bytes =
                     co_await s.controller<GlossaryController>()->glossarySuggestions(sessions, minCount);
                 // The controller answers with finished JSON text. It is parsed so that the output
                 // is of the json kind like that of the other tools, instead of a text that
                 // happens to contain JSON.
                 co_return ToolOutput::json(mcpParsed(bytes));
             });

    b.api("sitzungen", "Sitzungen", toolReadsOnly, toolKeepsData,
          "Laufende Sitzung und Aufnahmen (neueste zuerst) mit id, Datum, Satzzahl, Sprachen, Audio-Länge.",
          {{"limit", integerProperty("höchstens so viele Aufnahmen (Standard 20)", 1)}}, {},
          [](APIOperations& ops, const JSON& a) { return ops.sessions(intArgument(a, "limit", 20)); });

    // A direct tool because its output may be a text; api would wrap the answer as JSON in any
    // case. It builds its own APIOperations for that reason, with the same source api would use.
    b.direct("transkript", "Transkript", toolReadsOnly, toolKeepsData,
             "Transkript einer Sitzung mit Zeitmarken (mm:ss ab Sitzungsbeginn). session = id aus „sitzungen“ oder "
             "\"aktuell\". Seitenweise mit since (letzte seq).",
             {{"session", mcpTyped("string", "Sitzungs-id oder \"aktuell\" (Standard)")},
              {"lang", mcpTyped("string", mcpLangDescription)},
              {"since", integerProperty("nur Sätze mit seq > since", 0)},
              {"limit", integerProperty("höchstens so viele Sätze (Standard 200)", 1)},
              {"format", stringProperty("text (Standard, kompakt) oder json (alle Zeitmarken)", {"text", "json"})}},
             {}, [q = b.source](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
                 std::string session = stringArgument(a, "session").value_or("");
                 // Catches both a missing argument and an empty one given on purpose. value_or
                 // alone would cover only the first.
                 if (session.empty()) session = "aktuell";
                 // The id comes from the caller and may name a recording, so it must pass the path
                 // check before sessionTranscript sees it. Ids of the running session are
                 // recognised first and skip that check. Keep this ahead of the operation: a
                 // refused id then reads nothing.
                 if (!APIOperations::isLiveID(session) && !isSafePathComponent(session))
                     throw APIError::badRequest("session ungültig");
                 APIOperations ops(s.roles(), s.apiShared(), q);
                 // since = 0 starts at the beginning. To page on, the assistant passes the last
                 // seq it has seen, for example since = 200 for what follows sentence 200.
                 JSON transcript =
                     co_await ops.sessionTranscript(session, intArgument(a, "since", 0), intArgument(a, "limit", 200),
                                                    LangFilter::parse(stringArgument(a, "lang")));
                 // Only the exact text "json" gives the full object. A missing format, "text" and
                 // any unknown word lead to the compact text below, so a misspelt format is no
                 // error.
                 if (stringArgument(a, "format") == "json") co_return ToolOutput::json(std::move(transcript));
                 co_return ToolOutput::plain(MCP::transcriptText(transcript));
             });

    b.api("transkripte_durchsuchen", "Transkripte durchsuchen", toolReadsOnly, toolKeepsData,
          "Volltextsuche (ohne Groß/Klein und Akzente) im Original der laufenden Sitzung und der letzten "
          "Aufnahmen, wahlweise auch in Übersetzungen.",
          {{"query", mcpTyped("string", "Suchtext (mind. 2 Zeichen)")},
           {"lang", mcpTyped("string", mcpLangDescription)},
           {"sessions", integerProperty("so viele letzte Aufnahmen (Standard 10)", 1, 200)},
           {"limit", integerProperty("höchstens so viele Treffer (Standard 50)", 1)}},
          {"query"}, [](APIOperations& ops, const JSON& a) {
              // The search text falls back to an empty one and is not checked for its length here.
              // The two numbers go on without a clamp; 10 and 50 apply only when no usable number
              // was given.
              return ops.search(stringArgument(a, "query").value_or(""), LangFilter::parse(stringArgument(a, "lang")),
                                intArgument(a, "sessions", 10), intArgument(a, "limit", 50));
          });
}

// The next nine tools: log, costs, running order and the state of the connected apps. The three
// direct ones read showSide in the shared state and wait for nothing; they are coroutines only
// because a tool has to return an awaitable.
void showTools(MCPToolBuilder& b)
{
    b.api("log_lesen", "Log lesen", toolReadsOnly, toolKeepsData,
          "Ereignis-Log der App (keine Satzinhalte): ohne date die letzten Zeilen aus dem Speicher, mit date die "
          "Log-Datei dieses Tages.",
          {{"lines", integerProperty("so viele Zeilen (Standard 100)", 1, 2000)},
           {"level", stringProperty("nur diese Stufe", {"info", "warning", "error"})},
           {"date", mcpTyped("string", "Tag JJJJ-MM-TT (Datei)")},
           {"contains", mcpTyped("string", "nur Zeilen mit diesem Text")}},
          {}, [](APIOperations& ops, const JSON& a) {
              // Level, date and filter stay optional, since a missing date means something of its
              // own: the lines come from memory instead of a day's file.
              return ops.log(intArgument(a, "lines", 100), stringArgument(a, "level"), stringArgument(a, "date"),
                             stringArgument(a, "contains"));
          });

    b.api("kosten", "Kosten und Verbrauch", toolReadsOnly, toolKeepsData,
          "Verbrauch und Guthaben: Claude (Tokens, $ gesamt und 24 h), ElevenLabs (Zeichen, Credits übrig, "
          "Reichweite), Stimmkosten der Sitzung.",
          {}, {}, [](APIOperations& ops, const JSON&) { return ops.costs(); });

    b.api("propresenter", "ProPresenter", toolReadsOnly, toolKeepsData,
          "Aktuelle ProPresenter-Folie (Playlist, Präsentation, Text, Bibelstellen) und der vorbereitete Kontext "
          "(Playlists, erkannte Bibelstellen).",
          {}, {}, [](APIOperations& ops, const JSON&) { return ops.propresenter(); });

    b.api("ablauf_lesen", "Ablauf lesen", toolReadsOnly, toolKeepsData,
          "Ablauf des Gottesdienstes: vorbereitete Bauchbinden in Reihenfolge (id, art vers/name/ansage, stelle, "
          "teile, name, rolle), dazu ob die Vorausschau läuft.",
          {}, {}, [](APIOperations& ops, const JSON&) { return ops.runningOrder(); });

    // The arguments are written back to JSON text because the operation takes a request body, as
    // for the PUT that the description names. The argument names are therefore the body's names;
    // renaming one here would break the operation's reading of it.
    b.api("ablauf_setzen", "Ablauf setzen", toolChanges, toolKeepsData,
          "Ablauf ersetzen (wie PUT /api/v1/ablauf). eintraege: Liste von {id, art: vers|name|ansage, stelle (bei "
          "vers, z. B. \"Matthäus 13,18–23\"), teile: [{id, stelle}], name, rolle, titel}. Die Verse gehen sofort "
          "in die Zitat-Erkennung. Nur auf Bitte.",
          {{"titel", mcpTyped("string", "Titel des Gottesdienstes (optional)")},
           {"eintraege",
            {{"type", "array"}, {"items", {{"type", "object"}}}, {"description", "Einträge in Reihenfolge"}}}},
          {"eintraege"}, [](APIOperations& ops, const JSON& a) { return ops.setRunningOrder(APIFormat::text(a)); });

    b.direct("playback_lesen", "Playback lesen", toolReadsOnly, toolKeepsData,
             "Stand von MultiTracks Playback (über die Kelvane Bridge): aktive Setlist, Lieder mit Titel, Künstler, "
             "Tonart, BPM, Taktart, Arrangements mit Teilen (Start-Takt, Länge in Takten), Tempo-Wechsel, "
             "MIDI-/Automation-Cues und aktuelle Position. vorhanden=false, solange keine Bridge geschickt hat.",
             {{"kurz", mcpBoolean("nur Liedablauf als Textzeilen (wie ihn die KI bekommt) statt aller Daten")}}, {},
             [](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
                 // Only a real true gives the short form; without "kurz" the answer holds all the
                 // data.
                 co_return ToolOutput::json(s.apiShared().showSide.playback(boolArgument(a, "kurz") == true));
             });

    b.direct("presenter_status", "Presenter-Stand lesen", toolReadsOnly, toolKeepsData,
             "Was der Kelvane Presenter gerade auf den Leinwänden zeigt (meldet er selbst): video (laeuft, titel, "
             "rest/dauer in s, countdown ja/nein, flaeche), liedtext (an, lied, teil, zeilen, englisch) und "
             "countdown (laeuft, name, rest in s, quelle timer|video). alterS = Sekunden seit der letzten Meldung; "
             "vorhanden=false, solange nichts kam. Die Show dimmt damit das Licht und zeigt Liedtexte/Countdown.",
             {{"art", mcpTyped("string", "nur video, liedtext oder countdown (sonst alle drei)")}}, {},
             [](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
                 auto art = stringArgument(a, "art");
                 // An unknown kind is dropped and treated like a missing one, so "musik" answers
                 // with all three parts and not with an error. For a missing value the three
                 // comparisons are true as well, and the reset changes nothing. A new kind has to
                 // be added here, or it would silently give everything.
                 if (art != "video" && art != "liedtext" && art != "countdown") art.reset();
                 auto& shared = s.apiShared();
                 // The time is taken from the shared state and handed in, so that the age of each
                 // report is counted from the moment of this call.
                 co_return ToolOutput::json(shared.showSide.presenter(art, shared.now()));
             });

    b.direct("verbundene_apps", "Verbundene Apps", toolReadsOnly, toolKeepsData,
             "Andere Kelvane-Apps (Presenter, Show, Bridge): per Bonjour gefunden oder von Hand eingetragen, "
             "gekoppelt ja/nein (gemeinsames Passwort), zuletzt gesehen, Fehler. Dazu ob hier ein Passwort gesetzt "
             "ist (nie das Passwort selbst).",
             {}, {}, [](const RouteContext& s, const JSON&) -> asio::awaitable<ToolOutput> {
                 co_return ToolOutput::json(s.apiShared().showSide.apps());
             });

    b.api("cues", "Cues der Vorausschau", toolReadsOnly, toolKeepsData,
          "Letzte Cues für den Livestream-Assistenten (vers/sprecher, vorahnung/sicher/vorbei, Kandidaten mit "
          "Sicherheit, Quelle claude/stelle/zitat/stimme) und die gerade aktiven.",
          {{"limit", integerProperty("höchstens so viele (Standard 30)", 1, 200)}}, {},
          [](APIOperations& ops, const JSON& a) { return ops.cues(intArgument(a, "limit", 30), std::nullopt); });
}

// The last seven tools: speaker choice, history and session control. The three that touch the
// history directly, verlauf, rueckgaengig and wiederholen, go through the functions of the history
// routes.
void speakerAndHistoryTools(MCPToolBuilder& b)
{
    // "mode" is a free text and not an enum, because besides the four fixed words it may be the id
    // of a speaker card, which can't be listed in advance.
    b.api("sprecher_setzen", "Sprecher setzen", toolChanges, toolKeepsData,
          "Stimmen-Regie: auto (Erkennung), male, female, guest oder id einer Sprecherkarte (ids im status unter "
          "speaker bzw. Admin › Sprecher). Wirkt sofort.",
          {{"mode", mcpTyped("string", "auto, male, female, guest oder Karten-id")}}, {"mode"},
          [](APIOperations& ops, const JSON& a) { return ops.setSpeakerMode(stringArgument(a, "mode").value_or("")); });

    b.direct("video_sprecher", "Sprecher über das Bild", toolReadsOnly, toolKeepsData,
             "Sprecherwahl über das Bild der Nahaufnahme (NDI + Haiku): Einstellungen und Zustand – Bild-Empfang, "
             "scharf ja/nein mit Gründen (text, cue, bauchbinde, gesicht, gast, wechsel, start, dauernd), aktueller "
             "Sprecher (Person, Geschlecht, Karte), Anfragen, Latenz, Kosten, letzte Wechsel mit Dauer nach der "
             "Übergabe und ob der erste Satz rechtzeitig die neue Stimme bekam.",
             {}, {}, [](const RouteContext& s, const JSON&) -> asio::awaitable<ToolOutput> {
                 const auto bytes = co_await s.controller<VideoSpeakerController>()->videoSpeakerJSON();
                 co_return ToolOutput::json(mcpParsed(bytes));
             });

    // No argument is required in the schema, since any one of them makes a valid call; that at
    // least one is there is checked in the function. "ausschnitt" allows null as a type because
    // null is a value of its own, the whole picture, and differs from leaving the key out.
    b.direct(
        "video_sprecher_schalten", "Sprecher über das Bild schalten", toolChanges, toolKeepsData,
        "Sprecher über das Bild ein/aus oder Modus setzen (auto = nur wenn scharf, dauernd = immer, aus = nur lokal "
        "beobachten), optional NDI-Quelle und Ausschnitt: Ist die Quelle ein Multiview, nur die Kachel mit der "
        "Nahaufnahme am Mikrofon analysieren – raster (\"2x2\" = 2 Spalten × 2 Zeilen) + kachel (1 … n, zeilenweise "
        "von links oben) oder ausschnitt {x, y, b, h} in Prozent (links oben, Breite, Höhe; null = ganzes Bild). "
        "Wirkt sofort im laufenden Gottesdienst – nur auf Bitte. Strg+Z nimmt es zurück.",
        {{"enabled", mcpBoolean("an oder aus")},
         {"modus", stringProperty("Modus", mcpListOf(VideoSpeakerSettings::modes))},
         {"ndiSource", mcpTyped("string", "NDI-Quelle für das Bild (voller Name, z. B. \"MULTIVIEW (Nah)\")")},
         {"raster",
          stringProperty("Raster-Vorlage des Multiviews (Spalten x Zeilen)", mcpListOf(VideoRaster::presets))},
         {"kachel", integerProperty("Kachel im Raster, 1 = links oben, zeilenweise", 1, 36)},
         {"ausschnitt",
          {{"type", JSON::array({"object", "null"})},
           {"description", "Freier Ausschnitt in Prozent der Quelle; null = ganzes Bild"},
           {"properties", {{"x", mcpPercent(0)}, {"y", mcpPercent(0)}, {"b", mcpPercent(2)}, {"h", mcpPercent(2)}}}}}},
        {}, [q = b.source](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
            // Keeps only the entries the settings know. A call with nothing but unknown keys thus
            // counts as empty and is refused below, before the history or the controller is
            // involved.
            const JSON kept = MCP::videoArguments(a);
            if (kept.empty())
                throw ControllerError::badRequest("enabled, modus, ndiSource, raster/kachel oder ausschnitt angeben");
            auto controller = s.controller<VideoSpeakerController>();
            // The change is packed up and not yet started. Controller and body are captured by
            // value, and `set` is a local of this coroutine, so both outlast the co_await that
            // runs it.
            std::function<asio::awaitable<std::string>()> set = [controller, body = APIFormat::text(kept)]() {
                return controller->setVideoSpeaker(body);
            };
            // The history runs the change itself, so the step is recorded under the area "video"
            // with this endpoint's source. Calling the controller directly would switch the
            // picture without an entry that Strg+Z could take back.
            const std::string bytes = co_await s.history().recorded<std::string>("video", std::nullopt, q, set);
            co_return ToolOutput::json(mcpParsed(bytes));
        });

    b.direct("verlauf", "Verlauf (Rückgängig)", toolReadsOnly, toolKeepsData,
             "Letzte Änderungen (neueste zuerst) mit Bereich, Beschreibung, Quelle (mensch, mcp, claude, api, app), "
             "altem und neuem Wert; dazu was Strg+Z als Nächstes zurücknimmt. Passwörter und Schlüssel stehen nie "
             "darin.",
             {{"limit", integerProperty("höchstens so viele Schritte (Standard 20)", 0, 200)},
              {"werte", mcpBoolean("alte und neue Werte mitliefern (Standard true)")}},
             {}, [](const RouteContext& s, const JSON& a) -> asio::awaitable<ToolOutput> {
                 // Clamped first and narrowed to int afterwards. The other way round 4294967297
                 // would wrap to 1 before the bounds could act; in this order it becomes 200.
                 const auto limit = static_cast<int>(std::clamp<std::int64_t>(intArgument(a, "limit", 20), 0, 200));
                 JSON history = co_await historyAnswer(s, limit);
                 // Compared with false and not with true, because the default is the other way
                 // round here: a missing "werte" keeps the values, and only a real false strips
                 // them.
                 if (boolArgument(a, "werte") == false) history = MCP::withoutValues(std::move(history));
                 co_return ToolOutput::json(std::move(history));
             });

    b.direct("rueckgaengig", "Rückgängig", toolChanges, toolKeepsData,
             "Letzte Änderung zurücknehmen (wie Strg+Z in Desktop-App und Admin), egal ob von Mensch, MCP oder API. "
             "Nimmt keine Live-Bedienung zurück (Start/Stopp, Szene, Sprecher von Hand). Antwort nennt, was "
             "zurückgenommen wurde.",
             {}, {}, [q = b.source](const RouteContext& s, const JSON&) -> asio::awaitable<ToolOutput> {
                 // The flag chooses the direction: true takes a change back, false in wiederholen
                 // carries it out again. stepAnswer needs a definite source, so a missing one
                 // becomes mcp here instead of the history's default.
                 co_return ToolOutput::json(co_await stepAnswer(s, true, q.value_or(HistorySource::mcp)));
             });

    b.direct("wiederholen", "Wiederholen", toolChanges, toolKeepsData,
             "Zuletzt zurückgenommene Änderung wieder ausführen (wie Strg+Umschalt+Z). Nach einer neuen Änderung "
             "gibt es nichts mehr zu wiederholen.",
             {}, {}, [q = b.source](const RouteContext& s, const JSON&) -> asio::awaitable<ToolOutput> {
                 co_return ToolOutput::json(co_await stepAnswer(s, false, q.value_or(HistorySource::mcp)));
             });

    // Marked as destructive for the sake of "stop"; the flag belongs to the whole tool, so start,
    // pause and resume carry it too. The enum only informs the assistant: a missing action reaches
    // the operation as an empty text, and refusing it is left to the operation.
    b.api(
        "sitzung_steuern", "Sitzung steuern", toolChanges, toolDestroys,
        "Sitzung starten, beenden, pausieren oder fortsetzen. Nur auf ausdrückliche Bitte – stop beendet den "
        "Gottesdienst für alle Handys.",
        {{"action", stringProperty("Aktion", {"start", "stop", "pause", "resume"})}}, {"action"},
        [](APIOperations& ops, const JSON& a) { return ops.sessionAction(stringArgument(a, "action").value_or("")); });
}

} // namespace

// Builds the whole table for one listing or call. Every tool takes its own copies of the route
// context and the source, so the result does not depend on `server` or the builder once this
// returns.
std::vector<MCP::Tool> MCP::tools(const RouteContext& server, std::optional<HistorySource> source)
{
    MCPToolBuilder b{server, source, {}};
    // Saves moving the records while the table grows. It is no limit, but should follow the number
    // of tools: 12, 9 and 7 from the three groups.
    b.tools.reserve(28);
    // The order of these three calls is part of the fixed order of the listing, like the order of
    // the calls inside each group.
    readingTools(b);
    showTools(b);
    speakerAndHistoryTools(b);
    // `tools` is a member of the local builder, and the language moves only a whole local on
    // return by itself. Without std::move all 28 records would be copied, with their schemas and
    // functions.
    return std::move(b.tools);
}

} // namespace kelvane

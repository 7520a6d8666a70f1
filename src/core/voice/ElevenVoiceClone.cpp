/*
 * Each operation checks the fake switch, then the key, then builds one request and turns the reply
 * into a value or an exception. Replies to creating and deleting a voice pass through failure(),
 * which alone maps HTTP status and body to a code and a German text; simulated errors take the
 * same path. send() adds the one failure that has no reply. The slot query goes around both,
 * because it reports trouble as an empty result instead of throwing.
 */
#include "core/voice/ElevenVoiceClone.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/http/HTTPClient.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

const char* const cloneNoKey = "Kein ElevenLabs-Schlüssel im Schlüsselbund.";
const char* const cloneNetwork = "ElevenLabs nicht erreichbar (Internet?).";
const char* const cloneNoID = "ElevenLabs hat keine Stimmen-ID geliefert.";
const char* const cloneSlots =
    "Kontingent voll: Alle Stimmplätze des ElevenLabs-Kontos sind belegt (bzw. die Stimm-Anlagen dieses Monats "
    "aufgebraucht). Einen alten Klon bei ElevenLabs löschen oder den Tarif erhöhen.";
const char* const cloneCredits = "Kontingent voll: keine ElevenLabs-Credits mehr in diesem Monat.";
const char* const cloneTier =
    "Der ElevenLabs-Tarif erlaubt kein Stimmen-Klonen (Instant Voice Cloning gibt es ab „Starter“).";
const char* const cloneAuth = "ElevenLabs-Schlüssel ungültig. Schlüssel im Schlüsselbund prüfen.";
const char* const cloneRate = "ElevenLabs: zu viele Anfragen, bitte in einer Minute erneut.";

bool has(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// Takes the null pointer of a missing member as well as a value of the wrong type; both read as
// empty text, so callers need no check of their own.
std::string cloneText(const JSON* value)
{
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::chrono::milliseconds cloneSeconds(int s) { return std::chrono::milliseconds(s * 1000); }

} // namespace

// The base class is initialised first and copies the message; only then is the parameter moved
// into message_. Moving it into the base instead would leave message_ without its text.
ElevenVoiceClone::Failure::Failure(std::string code, std::string message, std::string status)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)), status_(std::move(status))
{
}

const std::string& ElevenVoiceClone::permissionHint()
{
    static const std::string hint = "Dem ElevenLabs-Schlüssel fehlt das Recht „Voices: Write“. Auf " +
                                    std::string(websiteHost) +
                                    " › Developers › API Keys den Schlüssel bearbeiten und bei „Voices“ Schreiben "
                                    "erlauben.";
    return hint;
}

std::optional<std::string> ElevenVoiceClone::fake()
{
    const char* value = std::getenv("KELVANELIVE_FAKE_ELEVEN_CLONE");
    if (!value) return std::nullopt;
    return std::string(value);
}

ElevenVoiceClone::ElevenVoiceClone(std::optional<std::string> apiKey, std::string baseURL,
                                   std::shared_ptr<const HTTPClient> client)
    : apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)),
      client_(client ? std::move(client) : std::make_shared<const HTTPClient>()), fake_(fake())
{
    // url() joins by plain concatenation, so the separating slash is secured once here.
    if (baseURL_.empty() || baseURL_.back() != '/') baseURL_ += '/';
}

std::string ElevenVoiceClone::url(std::string_view path) const { return baseURL_ + std::string(path); }

// The first match wins, so the order of the checks is part of the result: wording in the reply is
// tried before the bare HTTP status. For example, 400 with the status text voice_limit_reached
// gives "quota"; if the 400 branch came first, it would be reported as a rejected sample.
std::optional<ElevenVoiceClone::Failure> ElevenVoiceClone::failure(int status, std::string_view body)
{
    if (status >= 200 && status <= 299) return std::nullopt;
    // With exceptions switched off, an unreadable body gives a discarded value, which is no
    // object. Both texts then stay empty and the HTTP status alone decides.
    const JSON parsed = JSON::parse(body, nullptr, false);
    const JSON* detail = parsed.is_object() ? json::member(parsed, "detail") : nullptr;
    std::string statusText, message;
    if (detail && detail->is_object()) {
        statusText = cloneText(json::member(*detail, "status"));
        message = cloneText(json::member(*detail, "message"));
    } else if (detail && detail->is_string()) {
        message = detail->get<std::string>();
    }
    // Lower-cased copies serve the matching only; the diagnostic and the sample text below quote
    // the original spelling.
    const std::string st = text::lower(statusText);
    const std::string msg = text::lower(message);

    // Kept apart from the operator text as the Failure's status, for example "HTTP 400
    // voice_limit_reached".
    std::string diagnostic = "HTTP " + std::to_string(status);
    if (!statusText.empty()) diagnostic += " " + std::string(text::prefixGraphemes(statusText, 60));
    auto make = [&](const char* code, std::string text) { return Failure(code, std::move(text), diagnostic); };

    if (has(st, "missing_permission") || has(msg, "voices_write") || has(msg, "missing the permission"))
        return make("permission", permissionHint());
    if (has(st, "voice_limit") || has(st, "limit_reached")) return make("quota", cloneSlots);
    if (has(st, "instant_voice_cloning") || has(st, "subscription")) return make("tier", cloneTier);
    if (has(msg, "maximum amount of") || has(msg, "voice limit")) return make("quota", cloneSlots);
    if (has(msg, "subscription") && has(msg, "clon")) return make("tier", cloneTier);
    // Has to stand before the 401 branch: a used-up quota reported with 401 would otherwise come
    // out as a missing permission.
    if (has(st, "quota_exceeded") || has(msg, "credits")) return make("quota", cloneCredits);
    // A 401 counts as a bad key only when the reply says so; any other 401 that gets this far is
    // taken as a key without the needed right.
    if (status == 401) {
        if (has(st, "invalid_api_key") || has(msg, "invalid api key")) return make("auth", cloneAuth);
        return make("permission", permissionHint());
    }
    if (status == 400 || status == 422) {
        std::string text = "ElevenLabs hat das Sample abgelehnt";
        if (!message.empty()) text += ": " + std::string(text::prefixGraphemes(message, 160));
        return make("sample", std::move(text));
    }
    if (status == 403) return make("permission", permissionHint());
    if (status == 429) return make("rate", cloneRate);
    return make("http", "ElevenLabs antwortet mit Fehler " + std::to_string(status) + ".");
}

// Builds the body with the text parts first and the file last. Each part opens with "--" and the
// boundary, and the closing line carries two more dashes to end the body. The boundary must not
// occur inside the contents and must be the one named in the Content-Type header, which is why
// add() makes a fresh one from a UUID and uses it for both.
std::string ElevenVoiceClone::multipart(const std::string& name, const std::string& description,
                                        const std::map<std::string, std::string>& labels, std::string_view file,
                                        const std::string& fileName, const std::string& mime,
                                        const std::string& boundary)
{
    std::string out;
    auto part = [&](std::string_view partName, std::string_view value) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + std::string(partName) + "\"\r\n\r\n";
        out += value;
        out += "\r\n";
    };
    part("name", name);
    if (!description.empty()) part("description", description);
    if (!labels.empty()) {
        try {
            JSON j = JSON::object();
            for (const auto& [k, v] : labels) j[k] = v;
            // The dump is evaluated before part() appends anything, so a throw leaves no
            // half-written part in the body.
            part("labels", json::dump(j));
        } catch (const std::exception&) {
            // Labels that are no text are left out.
        }
    }
    part("remove_background_noise", "false");
    out += "--" + boundary + "\r\n";
    out += "Content-Disposition: form-data; name=\"files\"; filename=\"" + fileName + "\"\r\n";
    out += "Content-Type: " + mime + "\r\n\r\n";
    out += file;
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

asio::awaitable<std::string> ElevenVoiceClone::add(std::string name, std::string description,
                                                   std::map<std::string, std::string> labels, std::string wav) const
{
    // Tests whether the switch was set, not its text, so a variable set to nothing also selects
    // the fake.
    if (fake_) {
        if (fake_->rfind("fehler:", 0) == 0) {
            const std::string which = fake_->substr(7);
            int code = 500;
            std::string status = "x";
            if (which == "tier")
                code = 403, status = "can_not_use_instant_voice_cloning";
            else if (which == "quota")
                code = 400, status = "voice_limit_reached";
            else if (which == "permission")
                code = 401, status = "missing_permissions";
            else if (which == "auth")
                code = 401, status = "invalid_api_key";
            // The simulated reply has the shape failure() reads. "fehler:tier" becomes 403 with
            // can_not_use_instant_voice_cloning and ends as "tier"; an unknown name keeps 500 and
            // "x" and ends as "http". No code here is in the 200 range, so the dereferenced
            // optional is filled.
            const std::string body = json::dump(JSON{{"detail", JSON{{"status", status}, {"message", ""}}}});
            throw *failure(code, body);
        }
        // The first 12 characters of a UUID hold one dash, so 11 hex digits follow the prefix.
        std::string id = text::lower(randomUUID().substr(0, 12));
        id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
        co_return "testklon" + id;
    }
    if (!apiKey_ || apiKey_->empty()) throw Failure("nokey", cloneNoKey);
    const std::string boundary = "kelvane-" + randomUUID();
    HTTPRequest request;
    request.method = "POST";
    request.url = url("v1/voices/add");
    request.headers.add("xi-api-key", *apiKey_);
    request.headers.add("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = multipart(name, description, labels, wav, "sample.wav", "audio/wav", boundary);
    request.connectTimeout = request.idleTimeout = cloneSeconds(120);
    const HTTPResponse response = co_await send(request);
    if (auto f = failure(response.status, response.body)) throw *f;
    const JSON body = JSON::parse(response.body, nullptr, false);
    const std::string id = body.is_object() ? cloneText(json::member(body, "voice_id")) : std::string();
    // A success status alone isn't enough: without an id the caller could neither use nor delete
    // the new voice.
    if (id.empty()) throw Failure("http", cloneNoID);
    co_return id;
}

// The request is borrowed across the suspension, so it must live until the awaited call ends;
// add() and remove() keep it in their own coroutine frames.
asio::awaitable<HTTPResponse> ElevenVoiceClone::send(const HTTPRequest& request) const
{
    HTTPResponse response;
    bool reached = false;
    try {
        response = co_await client_->fetch(request);
        reached = true;
    } catch (const std::exception&) {
        // Every way of not reaching the service is the one network failure below.
    }
    if (!reached) throw Failure("network", cloneNetwork);
    co_return response;
}

asio::awaitable<void> ElevenVoiceClone::remove(std::string voiceID) const
{
    if (fake_) co_return;
    if (!apiKey_ || apiKey_->empty()) throw Failure("nokey", cloneNoKey);
    HTTPRequest request;
    request.method = "DELETE";
    request.url = url("v1/voices/" + voiceID);
    request.headers.add("xi-api-key", *apiKey_);
    request.connectTimeout = request.idleTimeout = cloneSeconds(30);
    const HTTPResponse response = co_await send(request);
    // A voice that is already gone counts as deleted, so a repeated call succeeds. This must come
    // before failure(), which returns a Failure for 404.
    if (response.status == 404) co_return;
    if (auto f = failure(response.status, response.body)) throw *f;
}

asio::awaitable<std::optional<std::pair<std::int64_t, std::int64_t>>> ElevenVoiceClone::voiceSlots() const
{
    using Slots = std::optional<std::pair<std::int64_t, std::int64_t>>;
    // The fake reports a full account, 10 of 10 slots used.
    if (fake_) co_return Slots(std::make_pair(10, 10));
    if (!apiKey_ || apiKey_->empty()) co_return Slots{};
    HTTPRequest request;
    request.url = url("v1/user/subscription");
    request.headers.add("xi-api-key", *apiKey_);
    request.connectTimeout = request.idleTimeout = cloneSeconds(8);
    HTTPResponse response;
    try {
        // Calls the client directly, since send() would throw where this method answers with none.
        response = co_await client_->fetch(request);
    } catch (const std::exception&) {
        co_return Slots{};
    }
    if (response.status != 200) co_return Slots{};
    const JSON body = JSON::parse(response.body, nullptr, false);
    const JSON* used = json::member(body, "voice_slots_used");
    const JSON* limit = json::member(body, "voice_limit");
    // Both values must be JSON integers; 3.0 or "3" gives none instead of a converted number.
    if (!used || !limit || !used->is_number_integer() || !limit->is_number_integer()) co_return Slots{};
    co_return Slots(std::make_pair(used->get<std::int64_t>(), limit->get<std::int64_t>()));
}

} // namespace kelvane

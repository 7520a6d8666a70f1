// The stored form of a playback state written straight as text. A full state is megabytes of
// small objects, and the value tree of the general writer cost more than reading the body; the
// bytes are the same as the tree's dump: keys in byte order, no blanks, UTF-8 as is, control
// characters escaped, numbers in the tree's shortest form.
#include "core/coupling/PlaybackStateText.hpp"

#include <charconv>
#include <cmath>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

class PlaybackTextWriter {
public:
    explicit PlaybackTextWriter(std::size_t expected) { out_.reserve(expected); }

    // False when a text was no valid UTF-8: the tree's dump refuses it with its own error.
    bool ok() const { return ok_; }
    std::string take() { return std::move(out_); }

    void open()
    {
        out_ += '{';
        first_ = true;
    }
    void close()
    {
        out_ += '}';
        first_ = false;
    }
    // The list `name` of `items`, each written by `write(writer, item)`.
    template <class Items, class Write> void list(std::string_view name, const Items& items, Write write)
    {
        key(name);
        out_ += '[';
        first_ = true;
        for (const auto& item : items) {
            if (!first_) out_ += ',';
            write(*this, item);
        }
        out_ += ']';
        first_ = false;
    }

    void key(std::string_view name)
    {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }

    void field(std::string_view name, const std::string& value)
    {
        key(name);
        text(value);
    }
    void field(std::string_view name, const std::optional<std::string>& value)
    {
        if (value) field(name, *value);
    }
    void field(std::string_view name, double value)
    {
        key(name);
        number(value);
    }
    void field(std::string_view name, const std::optional<double>& value)
    {
        if (value) field(name, *value);
    }
    void field(std::string_view name, const std::optional<std::int64_t>& value)
    {
        if (!value) return;
        key(name);
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *value).ptr;
        out_.append(buffer, end);
    }
    void field(std::string_view name, const std::optional<bool>& value)
    {
        if (!value) return;
        key(name);
        out_ += *value ? "true" : "false";
    }

    void text(std::string_view value)
    {
        if (!text::isValidUTF8(value)) ok_ = false;
        out_ += '"';
        std::size_t plain = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto c = static_cast<unsigned char>(value[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out_.append(value.substr(plain, i - plain));
            plain = i + 1;
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xf];
            }
            }
        }
        out_.append(value.substr(plain));
        out_ += '"';
    }

    void number(double value)
    {
        // As the record codec: a number that is not finite cannot be stored.
        if (!std::isfinite(value)) throw EncodeError("nicht endliche Zahl kann nicht geschrieben werden");
        // Bars, channels and tempos are whole numbers nearly always: the tree writes one below
        // 10^15 as its digits and ".0", which needs no shortest-form search.
        if (std::fabs(value) >= 1 && std::fabs(value) < 1e15 && std::trunc(value) == value) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr;
            out_.append(digits, end);
            out_ += ".0";
            return;
        }
        char buffer[64];
        const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, static_cast<std::size_t>(end - buffer));
    }

private:
    std::string out_;
    bool first_ = true;
    bool ok_ = true;
};

void playbackWriteEntry(PlaybackTextWriter& w, const PlaybackStatus::SetlistEntry& e)
{
    w.open();
    w.field("arrangement", e.arrangement);
    w.field("bpm", e.bpm);
    w.field("lied", e.song);
    w.field("tonart", e.musicalKey);
    w.close();
}

void playbackWriteSetlist(PlaybackTextWriter& w, const PlaybackStatus::Setlist& s)
{
    w.open();
    w.field("datum", s.datum);
    w.list("eintraege", s.entries, playbackWriteEntry);
    w.field("id", s.id);
    w.field("name", s.name);
    w.close();
}

void playbackWritePart(PlaybackTextWriter& w, const PlaybackStatus::Part& t)
{
    w.open();
    w.field("dauerSek", t.durationSek);
    w.field("gruppe", t.group);
    w.field("kurz", t.brief);
    w.field("laengeTakte", t.lengthBars);
    w.field("name", t.name);
    w.field("startSek", t.startSek);
    w.field("startTakt", t.startPacer);
    w.close();
}

void playbackWriteArrangement(PlaybackTextWriter& w, const PlaybackStatus::Arrangement& a)
{
    w.open();
    w.field("id", a.id);
    w.field("name", a.name);
    w.list("teile", a.parts, playbackWritePart);
    w.close();
}

void playbackWriteTempo(PlaybackTextWriter& w, const PlaybackStatus::TempoSwitch& t)
{
    w.open();
    w.field("bpm", t.bpm);
    w.field("sek", t.sek);
    w.field("takt", t.pacer);
    w.field("taktart", t.taktart);
    w.close();
}

void playbackWriteCue(PlaybackTextWriter& w, const PlaybackStatus::PlaybackCue& c)
{
    w.open();
    w.field("arrangement", c.arrangement);
    w.field("art", c.art);
    w.field("bus", c.bus);
    w.field("kanal", c.channel);
    w.field("name", c.name);
    w.field("nummer", c.cueNumber);
    w.field("sek", c.sek);
    w.field("takt", c.pacer);
    w.field("typ", c.cueType);
    w.field("wert", c.cueValue);
    w.field("ziel", c.target);
    w.close();
}

void playbackWriteSong(PlaybackTextWriter& w, const PlaybackStatus::Song& l)
{
    w.open();
    w.list("arrangements", l.arrangements, playbackWriteArrangement);
    w.field("bpm", l.bpm);
    w.list("cues", l.cues, playbackWriteCue);
    w.field("dauerSek", l.durationSek);
    w.field("id", l.id);
    w.field("kuenstler", l.artist);
    w.field("taktart", l.taktart);
    w.list("tempos", l.tempos, playbackWriteTempo);
    w.field("titel", l.title);
    w.field("tonart", l.musicalKey);
    w.close();
}

void playbackWriteCurrent(PlaybackTextWriter& w, const PlaybackStatus::Current& a)
{
    w.open();
    w.field("arrangement", a.arrangement);
    w.field("bpm", a.bpm);
    w.field("laeuft", a.running);
    w.field("lied", a.song);
    w.field("sek", a.sek);
    w.field("setlist", a.setlist);
    w.field("takt", a.pacer);
    w.field("teil", a.section);
    w.field("zeit", a.time);
    w.close();
}

} // namespace

std::string playbackStateText(const PlaybackStatus& s)
{
    PlaybackTextWriter w(s.songs.size() * 1024 + s.setlists.size() * 256 + 256);
    w.open();
    w.field("aktiveSetlist", s.activeSetlist);
    if (s.current) {
        w.key("aktuell");
        playbackWriteCurrent(w, *s.current);
    }
    w.field("empfangen", s.received);
    w.field("geraet", s.device);
    w.list("lieder", s.songs, playbackWriteSong);
    w.field("quelle", s.source);
    w.field("revision", s.revision);
    w.list("setlists", s.setlists, playbackWriteSetlist);
    w.field("stand", s.asOf);
    w.field("version", s.version);
    w.close();
    // The tree's dump throws its own error for a text that is no UTF-8; the same happens here.
    if (!w.ok()) return JSON(s).dump();
    return w.take();
}

} // namespace kelvane

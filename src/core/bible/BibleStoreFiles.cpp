// Reading bible files, the import of uploaded bibles and the list of installed bibles.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <system_error>

#include "core/bible/BibleStore.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/Inflate.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Builds the verse table while the JSON text streams past, so a full Bible never exists as
// a JSON tree in memory as well. Mirrors what reading the tree would keep: a later member
// with the same key replaces an earlier one.
class BibleSax final : public nlohmann::json_sax<JSON> {
public:
    bool null() override { return scalar(false, {}); }
    bool boolean(bool) override { return scalar(false, {}); }
    bool number_integer(number_integer_t) override { return scalar(false, {}); }
    bool number_unsigned(number_unsigned_t) override { return scalar(false, {}); }
    bool number_float(number_float_t, const string_t&) override { return scalar(false, {}); }
    bool binary(binary_t&) override { return scalar(false, {}); }
    bool string(string_t& value) override { return scalar(true, value); }

    // Nesting is counted in two places: stack_ and depth_ follow the objects whose content is
    // kept, while skip_ counts the containers inside a value that is dropped.
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override
    {
        if (skip_ > 0) return true;
        key_ = key;
        return true;
    }

    // Returning false makes sax_parse report failure, and parseBible() then discards whatever had
    // been collected up to the error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool topIsObject() const { return topIsObject_; }

    // Moves the tables out, so it is called once, after a successful parse.
    BibleStore::Parsed take() { return BibleStore::Parsed{Bible(std::move(books_)), std::move(meta_)}; }

private:
    enum class Level { top, book, meta, chapter };

    bool scalar(bool isString, const string_t& value)
    {
        // At depth 0 the whole document is a bare value such as `42`. stack_ is empty then, so
        // level() must not be called; topIsObject_ stays false and parseBible() refuses the text.
        if (skip_ > 0 || depth_ == 0) return true;
        switch (level()) {
        case Level::top:
            // A book or "_meta" that is no object is dropped.
            if (key_ == "_meta")
                meta_.clear();
            else
                books_.erase(key_);
            break;
        // A chapter that is no object also removes an earlier chapter of the same key, because the
        // later member counts.
        case Level::book: currentBook().erase(key_); break;
        case Level::meta:
            if (isString)
                meta_.insert_or_assign(key_, value);
            else
                meta_.erase(key_);
            break;
        case Level::chapter:
            // Verses are gathered in file order. One value that is no string condemns the whole
            // chapter, which close() then drops.
            if (isString)
                verses_.emplace_back(key_, value);
            else
                chapterValid_ = false;
            break;
        }
        return true;
    }

    bool open(bool object)
    {
        // Inside a dropped value only the nesting is counted. For `[[1], {}]` skip_ runs 1, 2, 1,
        // 2, 1, 0, and the last bracket returns to the enclosing level, whose stack_ entry was
        // never touched.
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        if (depth_ == 0) {
            topIsObject_ = object;
            // A top-level array ends the parse at its first bracket instead of reading the rest.
            if (!object) return false;
            stack_.push_back(Level::top);
            ++depth_;
            return true;
        }
        const Level parent = level();
        if (!object) {
            if (parent == Level::chapter)
                chapterValid_ = false;
            else if (parent == Level::top) {
                if (key_ == "_meta")
                    meta_.clear();
                else
                    books_.erase(key_);
            } else if (parent == Level::book)
                currentBook().erase(key_);
            else
                meta_.erase(key_);
            // An array is kept nowhere. It pushes no level, so its closing bracket must lower
            // skip_ and not pop stack_.
            skip_ = 1;
            return true;
        }
        switch (parent) {
        case Level::top:
            if (key_ == "_meta") {
                meta_.clear();
                stack_.push_back(Level::meta);
            } else {
                // key_ is overwritten by every key further in, so the book's name is saved for
                // currentBook(). Inserting an empty book discards the chapters of an earlier
                // member with the same name.
                bookKey_ = key_;
                books_.insert_or_assign(bookKey_, Bible::Book{});
                stack_.push_back(Level::book);
            }
            break;
        case Level::book:
            // The chapter is built aside in verses_ and reaches the book in close(), when it is
            // known whether all its values were strings.
            chapterKey_ = key_;
            verses_.clear();
            chapterValid_ = true;
            stack_.push_back(Level::chapter);
            break;
        case Level::meta:
            meta_.erase(key_);
            skip_ = 1;
            return true;
        case Level::chapter:
            chapterValid_ = false;
            skip_ = 1;
            return true;
        }
        // Reached just by the branches that pushed a level; those that set skip_ have returned,
        // which keeps depth_ equal to the size of stack_.
        ++depth_;
        return true;
    }

    bool close()
    {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        // An invalid chapter erases its key as well, so an earlier valid one with the same number
        // does not survive it. verses_ was possibly moved from and is cleared before the next use.
        if (level() == Level::chapter) {
            auto& book = currentBook();
            if (chapterValid_)
                book.insert_or_assign(chapterKey_, BibleChapter(std::move(verses_)));
            else
                book.erase(chapterKey_);
            verses_.clear();
        }
        stack_.pop_back();
        --depth_;
        return true;
    }

    Level level() const { return stack_.back(); }
    Bible::Book& currentBook() { return books_[bookKey_]; }

    std::vector<Level> stack_;
    std::size_t depth_ = 0;
    std::size_t skip_ = 0;
    bool topIsObject_ = false;
    std::string key_;
    std::string bookKey_;
    std::string chapterKey_;
    bool chapterValid_ = true;
    std::vector<std::pair<std::string, std::string>> verses_;
    std::map<std::string, Bible::Book, std::less<>> books_;
    std::map<std::string, std::string> meta_;
};

// Reasons of a refused import, as the operator reads them.
constexpr std::string_view notJSONObject = "kein JSON-Objekt";

} // namespace

std::optional<BibleStore::Parsed> BibleStore::parseBible(std::string_view data)
{
    BibleSax sax;
    // The final `true` asks for strict parsing: anything but whitespace after the closing brace is
    // an error. Empty input fails too.
    const bool ok = JSON::sax_parse(data.begin(), data.end(), &sax, nlohmann::detail::input_format_t::json, true);
    if (!ok || !sax.topIsObject()) return std::nullopt;
    return sax.take();
}

BibleInfo BibleStore::importBible(std::string_view language, std::string_view data)
{
    std::string code;
    for (char c : language) code.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    // Narrower than isFileLanguageCode(): "DE" becomes "de" and passes, "pt-br" is refused. The
    // code becomes a file name below, so this check has to come before the write.
    const bool letters = (code.size() == 2 || code.size() == 3) &&
                         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!letters) throw BibleImportError::badLanguage(std::string(language));
    // Checked before parsing, so an oversized upload costs no memory for a verse table. The
    // message spells out the limit and has to change with maxInflatedBytes.
    if (data.size() > maxInflatedBytes) throw BibleImportError::notABible("Datei größer als 64 MiB");

    auto parsed = parseBible(data);
    if (!parsed) throw BibleImportError::notABible(std::string(notJSONObject));
    const std::size_t count = parsed->bible.verseCount();
    const BibleChapter* john3 = parsed->bible.chapter("John", 3);
    // John 3:16 stands for the naming of the books: a complete bible whose book is called
    // "Johannes" is refused despite its verse count. With 6999 verses the import fails, with 7000
    // it passes this part.
    if (count < minimumImportVerses || !john3 || !john3->text("16"))
        throw BibleImportError::notABible(
            std::to_string(count) + " Verse, Johannes 3,16 fehlt oder Buchnamen sind nicht OSIS (John, Ps, Rom …)");
    // A file that declares no language, or an empty one, is accepted under the given code. The
    // comparison is literal apart from case: "DE" fits "de", "deu" does not.
    if (auto declared = parsed->meta.find("language"); declared != parsed->meta.end() && !declared->second.empty()) {
        if (text::lower(declared->second) != code)
            throw BibleImportError::notABible("Datei ist für \u201e" + declared->second + "\u201c, nicht \u201e" +
                                              code + "\u201c");
    }

    // The uploaded bytes are stored as they came. Writing precedes the cache update, so if it
    // throws, the language keeps its former table in memory.
    writeFileAtomically(directory() / (code + ".json"), data);
    BibleInfo info = makeInfo(code, parsed->meta, static_cast<int>(count), false);

    // Parsing and writing are done by now, so other threads wait just for the swap. Whoever still
    // holds the old BiblePtr keeps a valid table. The code must leave missing_ too, since an
    // earlier failed load may have put it there.
    std::lock_guard lock(mutex_);
    loaded_.insert_or_assign(code, std::make_shared<const Bible>(std::move(parsed->bible)));
    loadedMeta_.insert_or_assign(code, info);
    missing_.erase(code);
    return info;
}

// Looks at the first 8 KiB alone, so listing stays cheap for large files. It finds "_meta" when
// that object lies completely within this part; otherwise the result is empty.
std::map<std::string, std::string> BibleStore::readHeadMeta(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string head(8192, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    // The cut at 8192 bytes can fall inside a multi-byte character.
    head = text::toValidUTF8(head);
    const auto name = head.find("\"_meta\"");
    if (name == std::string::npos) return {};
    // 7 is the length of `"_meta"` with its quotes.
    const auto open = head.find('{', name + 7);
    if (open == std::string::npos) return {};
    // Takes the first closing brace, which suits a flat object. A nested object or a brace inside
    // a value cuts the text short, the parse fails and the result is empty.
    const auto close = head.find('}', open);
    if (close == std::string::npos) return {};
    try {
        JSON meta = json::parse(std::string_view(head).substr(open, close - open + 1));
        std::map<std::string, std::string> out;
        if (!meta.is_object()) return {};
        for (const auto& [key, value] : meta.items())
            if (value.is_string()) out.emplace(key, value.get<std::string>());
        return out;
    } catch (const DecodeError&) {
        return {};
    }
}

std::vector<BibleInfo> BibleStore::installed()
{
    // Descriptions come from the folders after the first, which is the one for imports. With
    // try_emplace the earlier folder wins when two describe the same code.
    std::map<std::string, JSON> index;
    for (std::size_t i = 1; i < directories_.size(); ++i) {
        try {
            auto data = readFile(directories_[i] / "index.json");
            if (!data) continue;
            JSON parsed = json::parse(*data);
            if (!parsed.is_object()) continue;
            // One entry that is no object rejects the whole index, because the code below calls
            // find() and items() on entries without checking again.
            bool allObjects = true;
            for (const auto& [code, entry] : parsed.items()) allObjects = allObjects && entry.is_object();
            if (!allObjects) continue;
            for (const auto& [code, entry] : parsed.items()) index.try_emplace(code, entry);
        } catch (const std::exception&) {
            continue; // an unreadable index only leaves the descriptions empty
        }
    }

    std::map<std::string, BibleInfo, std::less<>> metas;
    std::set<std::string, std::less<>> loadedCodes;
    {
        // Copies are taken so that the lock is released before files are read and before
        // availableLanguages(), which also reports bibles in memory; std::mutex must not be locked
        // twice by one thread.
        std::lock_guard lock(mutex_);
        metas = loadedMeta_;
        for (const auto& [code, bible] : loaded_) loadedCodes.insert(code);
    }

    std::vector<BibleInfo> out;
    for (const auto& code : availableLanguages()) {
        // Sources in order of preference: what is known from loading or importing, then the
        // shipped index, then the head of the file.
        if (auto it = metas.find(code); it != metas.end()) {
            out.push_back(it->second);
            continue;
        }
        // No file belongs to this code, as with a bible given in memory.
        auto located = isFileLanguageCode(code) ? locateBible(code) : std::nullopt;
        if (!located) {
            out.push_back(
                BibleInfo{code, loadedCodes.contains(code) ? "eingebettet" : "", "", "", std::nullopt, false});
            continue;
        }
        // The index describes shipped files. An imported bible with the same code must not inherit
        // its title or verse count, hence the test of `bundled`.
        if (auto entry = index.find(code); located->bundled && entry != index.end()) {
            std::map<std::string, std::string> meta;
            std::optional<int> verses;
            for (const auto& [key, value] : entry->second.items()) {
                if (value.is_string()) meta.emplace(key, value.get<std::string>());
            }
            if (auto v = entry->second.find("verses"); v != entry->second.end() && v->is_number_integer()) {
                // A count that is negative or does not fit an int is left out, while the rest of
                // the entry is still used.
                const auto n = v->get<std::int64_t>();
                if (n >= 0 && n <= std::numeric_limits<int>::max()) verses = static_cast<int>(n);
            }
            out.push_back(makeInfo(code, meta, verses, true));
            continue;
        }
        // The head of a compressed file is no readable JSON, so its description stays empty. The
        // verse count stays open because finding it would mean loading the bible.
        out.push_back(makeInfo(code,
                               located->compressed ? std::map<std::string, std::string>{} : readHeadMeta(located->file),
                               std::nullopt, located->bundled));
    }
    return out;
}

} // namespace kelvane

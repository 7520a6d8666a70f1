#include "core/bible/BibleBooks.hpp"

namespace kelvane {

const std::vector<BibleBooks::Book>& BibleBooks::all()
{
    static const std::vector<Book> books{
        {"Gen", "1. Mose", 1, {"mose", "mos", "genesis", "gen"}},
        {"Exod", "2. Mose", 2, {"mose", "mos", "exodus", "ex", "exod"}},
        {"Lev", "3. Mose", 3, {"mose", "mos", "levitikus", "leviticus", "lev"}},
        {"Num", "4. Mose", 4, {"mose", "mos", "numeri", "num", "numbers"}},
        {"Deut", "5. Mose", 5, {"mose", "mos", "deuteronomium", "dtn", "deut", "deuteronomy", "dt"}},
        {"Josh", "Josua", std::nullopt, {"josua", "jos", "joshua", "josh"}},
        {"Judg", "Richter", std::nullopt, {"richter", "ri", "ric", "judges", "judg", "jdg"}},
        {"Ruth", "Rut", std::nullopt, {"ruth", "rut", "ru"}},
        {"1Sam", "1. Samuel", 1, {"samuel", "sam", "sa"}},
        {"2Sam", "2. Samuel", 2, {"samuel", "sam", "sa"}},
        {"1Kgs", "1. Könige", 1, {"könige", "koenige", "kön", "koen", "kö", "kings", "kgs", "ki"}},
        {"2Kgs", "2. Könige", 2, {"könige", "koenige", "kön", "koen", "kö", "kings", "kgs", "ki"}},
        {"1Chr", "1. Chronik", 1, {"chronik", "chr", "chronicles", "chron"}},
        {"2Chr", "2. Chronik", 2, {"chronik", "chr", "chronicles", "chron"}},
        {"Ezra", "Esra", std::nullopt, {"esra", "esr", "ezra", "ezr"}},
        {"Neh", "Nehemia", std::nullopt, {"nehemia", "neh", "nehemiah"}},
        {"Esth", "Ester", std::nullopt, {"esther", "ester", "est", "esth"}},
        {"Job", "Hiob", std::nullopt, {"hiob", "ijob", "hi", "job"}},
        {"Ps", "Psalm", std::nullopt, {"psalmen", "psalm", "ps", "psalms", "psa", "salmos", "salmo"}},
        {"Prov", "Sprüche", std::nullopt, {"sprichwörter", "sprüche", "sprueche", "spr", "proverbs", "prov", "pr"}},
        {"Eccl", "Prediger", std::nullopt, {"prediger", "kohelet", "pred", "koh", "ecclesiastes", "eccl", "ecc"}},
        {"Song",
         "Hohelied",
         std::nullopt,
         {"hoheslied", "hohelied", "hld", "hl", "song of songs", "song of solomon", "song", "sos"}},
        {"Isa", "Jesaja", std::nullopt, {"jesaja", "jes", "isaiah", "isa", "is"}},
        {"Jer", "Jeremia", std::nullopt, {"jeremia", "jer", "jeremiah"}},
        {"Lam", "Klagelieder", std::nullopt, {"klagelieder", "klgl", "klag", "lamentations", "lam"}},
        {"Ezek", "Hesekiel", std::nullopt, {"hesekiel", "ezechiel", "hes", "ez", "ezekiel", "ezek", "eze"}},
        {"Dan", "Daniel", std::nullopt, {"daniel", "dan"}},
        {"Hos", "Hosea", std::nullopt, {"hosea", "hos"}},
        {"Joel", "Joel", std::nullopt, {"joel"}},
        {"Amos", "Amos", std::nullopt, {"amos", "am"}},
        {"Obad", "Obadja", std::nullopt, {"obadja", "obd", "ob", "obadiah", "obad"}},
        {"Jonah", "Jona", std::nullopt, {"jona", "jon", "jonah"}},
        {"Mic", "Micha", std::nullopt, {"micha", "mi", "micah", "mic"}},
        {"Nah", "Nahum", std::nullopt, {"nahum", "nah"}},
        {"Hab", "Habakuk", std::nullopt, {"habakuk", "hab", "habakkuk"}},
        {"Zeph", "Zefanja", std::nullopt, {"zefanja", "zephanja", "zef", "zeph", "zephaniah", "zep"}},
        {"Hag", "Haggai", std::nullopt, {"haggai", "hag"}},
        {"Zech", "Sacharja", std::nullopt, {"sacharja", "sach", "zechariah", "zech", "zec"}},
        {"Mal", "Maleachi", std::nullopt, {"maleachi", "mal", "malachi"}},
        {"Matt",
         "Matthäus",
         std::nullopt,
         {"matthäus", "matthaeus", "mt", "matth", "mat", "matthew", "matt", "mateus"}},
        {"Mark", "Markus", std::nullopt, {"markus", "mk", "mark", "marcos"}},
        {"Luke", "Lukas", std::nullopt, {"lukas", "lk", "luk", "luke", "lucas"}},
        {"John", "Johannes", std::nullopt, {"johannes", "joh", "jh", "john", "jn", "joão", "joao"}},
        {"Acts", "Apostelgeschichte", std::nullopt, {"apostelgeschichte", "apg", "acts", "ac", "atos"}},
        {"Rom", "Römer", std::nullopt, {"römer", "roemer", "röm", "roem", "rom", "romans", "ro", "romanos"}},
        {"1Cor", "1. Korinther", 1, {"korinther", "kor", "corinthians", "cor", "co"}},
        {"2Cor", "2. Korinther", 2, {"korinther", "kor", "corinthians", "cor", "co"}},
        {"Gal", "Galater", std::nullopt, {"galater", "gal", "galatians"}},
        {"Eph", "Epheser", std::nullopt, {"epheser", "eph", "ephesians"}},
        {"Phil", "Philipper", std::nullopt, {"philipper", "phil", "philippians", "php"}},
        {"Col", "Kolosser", std::nullopt, {"kolosser", "kol", "colossians", "col"}},
        {"1Thess", "1. Thessalonicher", 1, {"thessalonicher", "thess", "thes", "thessalonians", "th"}},
        {"2Thess", "2. Thessalonicher", 2, {"thessalonicher", "thess", "thes", "thessalonians", "th"}},
        {"1Tim", "1. Timotheus", 1, {"timotheus", "tim", "timothy", "ti"}},
        {"2Tim", "2. Timotheus", 2, {"timotheus", "tim", "timothy", "ti"}},
        {"Titus", "Titus", std::nullopt, {"titus", "tit"}},
        {"Phlm", "Philemon", std::nullopt, {"philemon", "phlm", "phm"}},
        {"Heb", "Hebräer", std::nullopt, {"hebräer", "hebraeer", "hebr", "heb", "hebrews", "hebreus"}},
        {"Jas", "Jakobus", std::nullopt, {"jakobus", "jak", "james", "jas"}},
        {"1Pet", "1. Petrus", 1, {"petrus", "petr", "pt", "peter", "pet", "pe", "pedro"}},
        {"2Pet", "2. Petrus", 2, {"petrus", "petr", "pt", "peter", "pet", "pe", "pedro"}},
        {"1John", "1. Johannes", 1, {"johannes", "joh", "jh", "john", "jn", "joão", "joao"}},
        {"2John", "2. Johannes", 2, {"johannes", "joh", "jh", "john", "jn", "joão", "joao"}},
        {"3John", "3. Johannes", 3, {"johannes", "joh", "jh", "john", "jn", "joão", "joao"}},
        {"Jude", "Judas", std::nullopt, {"judas", "jud", "jude"}},
        {"Rev",
         "Offenbarung",
         std::nullopt,
         {"offenbarung", "offb", "off", "apk", "revelation", "rev", "re", "apocalipse"}},
    };
    return books;
}

const WordSet& BibleBooks::ambiguous()
{
    static const WordSet forms{"am",  "hi",  "ex",   "ob",  "mi",   "ri",   "ez",    "hl",     "pt",  "jh",  "kö",
                               "rom", "est", "mal",  "dan", "joel", "jud",  "tit",   "off",    "hab", "nah", "jes",
                               "hes", "mat", "mark", "jon", "hos",  "koh",  "spr",   "ric",    "gen", "num", "lev",
                               "gal", "kol", "phil", "heb", "neh",  "esr",  "jos",   "sam",    "is",  "job", "song",
                               "re",  "ro",  "co",   "pe",  "ti",   "th",   "sa",    "ki",     "ru",  "pr",  "ac",
                               "dt",  "php", "sos",  "mic", "jas",  "jude", "lucas", "marcos", "atos"};
    return forms;
}

const WordSet& BibleBooks::allForms()
{
    static const WordSet forms = [] {
        WordSet out;
        for (const auto& book : all()) out.insert(book.forms.begin(), book.forms.end());
        return out;
    }();
    return forms;
}

std::optional<std::string> BibleBooks::germanName(std::string_view osis)
{
    for (const auto& book : all())
        if (book.osis == osis) return book.name;
    return std::nullopt;
}

} // namespace kelvane

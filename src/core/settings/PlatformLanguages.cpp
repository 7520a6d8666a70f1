/*
 * Answers questions about the languages the platform offers: the full list, the row for a code, an
 * English name and whether a voice may be used. All of it rests on one constant table. On the
 * first lookup an index from code to row is built, and later lookups share it read-only.
 * voiceAllowed() asks the edition and passes the answer to voiceAllowedFor(), which goes through
 * lookup() only when voices are restricted. english() works apart from the index: it hands the
 * row's code to ICU and falls back to a text in the row when ICU has no name.
 */
#include "core/settings/PlatformLanguages.hpp"

#include <array>
#include <map>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/edition/Edition.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

using PlatformLanguageRow = PlatformLanguages::Row;

// The platform's own list; the order follows the English names, as the platform shows them.
constexpr std::array<PlatformLanguageRow, 191> platformLanguagesTable{{
    {"ab", "Аҧсшәа", "Abchasisch", false, false},
    {"ace", "Bahsa Acèh", "Acehnesisch", false, false},
    {"ach", "Lwo", "Acholi", false, false},
    {"af", "Afrikaans", "Afrikaans", false, true},
    {"sq", "Shqip", "Albanisch", false, true},
    {"alz", "Alur", "Alur", false, false},
    {"am", "አማርኛ", "Amharisch", false, true},
    {"ar", "العربية", "Arabisch", true, true},
    {"hy", "Հայերեն", "Armenisch", false, true},
    {"as", "অসমীয়া", "Assamesisch", false, false},
    {"awa", "अवधी", "Awadhi", false, false},
    {"ay", "Aymar aru", "Aymara", false, false},
    {"az", "Azərbaycan dili", "Aserbaidschanisch", false, true},
    {"ban", "Basa Bali", "Balinesisch", false, false},
    {"bm", "Bamanankan", "Bambara", false, false},
    {"ba", "Башҡорт теле", "Baschkirisch", false, false},
    {"eu", "Euskara", "Baskisch", false, true},
    {"btx", "Batak Karo", "Batak Karo", false, false},
    {"bts", "Batak Simalungun", "Batak Simalungun", false, false},
    {"bbc", "Batak Toba", "Batak Toba", false, false},
    {"be", "Беларуская", "Belarussisch", false, true},
    {"bem", "Ichibemba", "Bemba", false, false},
    {"bn", "বাংলা", "Bengalisch", false, true},
    {"bew", "Betawi", "Betawi", false, false},
    {"bho", "भोजपुरी", "Bhojpuri", false, false},
    {"bik", "Bikol", "Bikol", false, false},
    {"bs", "Bosanski", "Bosnisch", false, false},
    {"br", "Brezhoneg", "Bretonisch", false, false},
    {"bg", "Български", "Bulgarisch", false, true},
    {"bua", "Буряад хэлэн", "Burjatisch", false, false},
    {"yue", "粵語", "Kantonesisch", false, false},
    {"ca", "Català", "Katalanisch", false, true},
    {"ceb", "Cebuano", "Cebuano", false, false},
    {"ny", "Chichewa", "Chichewa", false, false},
    {"zh", "中文（简体）", "Chinesisch (vereinfacht)", false, true},
    {"zh-Hant", "中文（繁體）", "Chinesisch (traditionell)", false, true},
    {"cv", "Чӑвашла", "Tschuwaschisch", false, false},
    {"co", "Corsu", "Korsisch", false, false},
    {"crh", "Qırımtatarca", "Krimtatarisch", false, false},
    {"hr", "Hrvatski", "Kroatisch", false, true},
    {"cs", "Čeština", "Tschechisch", false, true},
    {"da", "Dansk", "Dänisch", false, true},
    {"din", "Thuɔŋjäŋ", "Dinka", false, false},
    {"dv", "ދިވެހި", "Dhivehi", true, false},
    {"doi", "डोगरी", "Dogri", false, false},
    {"dov", "Dombe", "Dombe", false, false},
    {"nl", "Nederlands", "Niederländisch", false, true},
    {"dz", "རྫོང་ཁ", "Dzongkha", false, false},
    {"en", "English", "Englisch", false, true},
    {"eo", "Esperanto", "Esperanto", false, false},
    {"et", "Eesti", "Estnisch", false, true},
    {"ee", "Eʋegbe", "Ewe", false, false},
    {"fj", "Vosa Vakaviti", "Fidschianisch", false, false},
    {"fil", "Filipino", "Filipino (Tagalog)", false, true},
    {"fi", "Suomi", "Finnisch", false, true},
    {"fr", "Français", "Französisch", false, true},
    {"fy", "Frysk", "Westfriesisch", false, false},
    {"ff", "Fulfulde", "Fulfulde", false, false},
    {"gaa", "Gã", "Ga", false, false},
    {"gl", "Galego", "Galicisch", false, true},
    {"lg", "Luganda", "Luganda", false, false},
    {"ka", "ქართული", "Georgisch", false, true},
    {"de", "Deutsch", "Deutsch", false, true},
    {"el", "Ελληνικά", "Griechisch", false, true},
    {"gn", "Avañe'ẽ", "Guaraní", false, false},
    {"gu", "ગુજરાતી", "Gujarati", false, true},
    {"ht", "Kreyòl ayisyen", "Haitianisch", false, false},
    {"cnh", "Laiholh", "Hakha-Chin", false, false},
    {"ha", "Hausa", "Hausa", false, true},
    {"haw", "ʻŌlelo Hawaiʻi", "Hawaiisch", false, false},
    {"he", "עברית", "Hebräisch", true, true},
    {"hil", "Ilonggo", "Hiligaynon", false, false},
    {"hi", "हिन्दी", "Hindi", false, true},
    {"hmn", "Hmoob", "Hmong", false, false},
    {"hu", "Magyar", "Ungarisch", false, true},
    {"hrx", "Hunsrik", "Hunsrückisch", false, false},
    {"is", "Íslenska", "Isländisch", false, true},
    {"ig", "Igbo", "Igbo", false, false},
    {"ilo", "Ilokano", "Ilokano", false, false},
    {"id", "Bahasa Indonesia", "Indonesisch", false, true},
    {"ga", "Gaeilge", "Irisch", false, false},
    {"it", "Italiano", "Italienisch", false, true},
    {"ja", "日本語", "Japanisch", false, true},
    {"jv", "Basa Jawa", "Javanisch", false, true},
    {"kn", "ಕನ್ನಡ", "Kannada", false, true},
    {"pam", "Kapampangan", "Kapampangan", false, false},
    {"kk", "Қазақ тілі", "Kasachisch", false, true},
    {"km", "ខ្មែរ", "Khmer", false, true},
    {"cgg", "Rukiga", "Kiga", false, false},
    {"rw", "Ikinyarwanda", "Kinyarwanda", false, true},
    {"ktu", "Kituba", "Kituba", false, false},
    {"gom", "कोंकणी", "Konkani", false, false},
    {"ko", "한국어", "Koreanisch", false, true},
    {"kri", "Krio", "Krio", false, false},
    {"ku", "Kurdî (Kurmancî)", "Kurdisch (Kurmandschi)", false, false},
    {"ckb", "کوردیی سۆرانی", "Kurdisch (Sorani)", true, false},
    {"ky", "Кыргызча", "Kirgisisch", false, false},
    {"lo", "ລາວ", "Laotisch", false, true},
    {"ltg", "Latgalīšu", "Lettgallisch", false, false},
    {"la", "Latina", "Latein", false, false},
    {"lv", "Latviešu", "Lettisch", false, true},
    {"lij", "Ligure", "Ligurisch", false, false},
    {"li", "Limburgs", "Limburgisch", false, false},
    {"ln", "Lingála", "Lingala", false, false},
    {"lt", "Lietuvių", "Litauisch", false, true},
    {"lmo", "Lombard", "Lombardisch", false, false},
    {"luo", "Dholuo", "Luo", false, false},
    {"lb", "Lëtzebuergesch", "Luxemburgisch", false, false},
    {"mk", "Македонски", "Mazedonisch", false, true},
    {"mai", "मैथिली", "Maithili", false, false},
    {"mak", "Basa Mangkasara", "Makassarisch", false, false},
    {"mg", "Malagasy", "Malagasy", false, false},
    {"ms", "Bahasa Melayu", "Malaiisch", false, true},
    {"ms-Arab", "بهاس ملايو (جاوي)", "Malaiisch (Jawi)", true, false},
    {"ml", "മലയാളം", "Malayalam", false, true},
    {"mt", "Malti", "Maltesisch", false, false},
    {"mi", "Te Reo Māori", "Maori", false, false},
    {"mr", "मराठी", "Marathi", false, true},
    {"chm", "Марий йылме", "Mari", false, false},
    {"mni-Mtei", "ꯃꯤꯇꯩꯂꯣꯟ", "Meitei (Manipuri)", false, false},
    {"min", "Baso Minangkabau", "Minangkabau", false, false},
    {"lus", "Mizo ṭawng", "Mizo", false, false},
    {"mn", "Монгол", "Mongolisch", false, true},
    {"my", "မြန်မာ", "Birmanisch", false, true},
    {"nr", "isiNdebele", "Süd-Ndebele", false, false},
    {"new", "नेपाल भाषा", "Newari", false, false},
    {"ne", "नेपाली", "Nepalesisch", false, true},
    {"nso", "Sesotho sa Leboa", "Nord-Sotho", false, false},
    {"no", "Norsk", "Norwegisch", false, true},
    {"nus", "Thok Naath", "Nuer", false, false},
    {"oc", "Occitan", "Okzitanisch", false, false},
    {"or", "ଓଡ଼ିଆ", "Oriya", false, false},
    {"om", "Afaan Oromoo", "Oromo", false, false},
    {"pag", "Pangasinan", "Pangasinan", false, false},
    {"pap", "Papiamentu", "Papiamentu", false, false},
    {"ps", "پښتو", "Paschtu", true, false},
    {"fa", "فارسی", "Persisch (Farsi)", true, true},
    {"pl", "Polski", "Polnisch", false, true},
    {"pt", "Português (Brasil)", "Portugiesisch (Brasilien)", false, true},
    {"pt-PT", "Português (Portugal)", "Portugiesisch (Portugal)", false, true},
    {"pa", "ਪੰਜਾਬੀ", "Punjabi", false, true},
    {"pa-Arab", "پنجابی (شاہ مکھی)", "Punjabi (Shahmukhi)", true, false},
    {"qu", "Runa Simi", "Quechua", false, false},
    {"rom", "Romani čhib", "Romani", false, false},
    {"ro", "Română", "Rumänisch", false, true},
    {"rn", "Ikirundi", "Kirundi", false, false},
    {"ru", "Русский", "Russisch", false, true},
    {"sm", "Gagana Sāmoa", "Samoanisch", false, false},
    {"sg", "Sängö", "Sango", false, false},
    {"sa", "संस्कृतम्", "Sanskrit", false, false},
    {"gd", "Gàidhlig", "Schottisch-Gälisch", false, false},
    {"sr", "Српски", "Serbisch", false, true},
    {"st", "Sesotho", "Sesotho", false, false},
    {"crs", "Kreol Seselwa", "Seychellenkreol", false, false},
    {"shn", "လိၵ်ႈတႆး", "Shan", false, false},
    {"sn", "chiShona", "Shona", false, false},
    {"scn", "Sicilianu", "Sizilianisch", false, false},
    {"szl", "Ślōnskŏ gŏdka", "Schlesisch", false, false},
    {"sd", "سنڌي", "Sindhi", true, true},
    {"si", "සිංහල", "Singhalesisch", false, true},
    {"sk", "Slovenčina", "Slowakisch", false, true},
    {"sl", "Slovenščina", "Slowenisch", false, true},
    {"so", "Soomaali", "Somali", false, false},
    {"es", "Español", "Spanisch", false, true},
    {"su", "Basa Sunda", "Sundanesisch", false, true},
    {"sw", "Kiswahili", "Suaheli", false, true},
    {"ss", "siSwati", "Swazi", false, false},
    {"sv", "Svenska", "Schwedisch", false, true},
    {"tg", "Тоҷикӣ", "Tadschikisch", false, false},
    {"ta", "தமிழ்", "Tamil", false, true},
    {"tt", "Татарча", "Tatarisch", false, false},
    {"te", "తెలుగు", "Telugu", false, true},
    {"tet", "Tetun", "Tetum", false, false},
    {"th", "ไทย", "Thailändisch", false, true},
    {"ti", "ትግርኛ", "Tigrinya", false, false},
    {"ts", "Xitsonga", "Tsonga", false, false},
    {"tn", "Setswana", "Setswana", false, false},
    {"tr", "Türkçe", "Türkisch", false, true},
    {"tk", "Türkmençe", "Turkmenisch", false, false},
    {"ak", "Akan (Twi)", "Akan (Twi)", false, true},
    {"uk", "Українська", "Ukrainisch", false, true},
    {"ur", "اردو", "Urdu", true, true},
    {"ug", "ئۇيغۇرچە", "Uigurisch", true, false},
    {"uz", "Oʻzbekcha", "Usbekisch", false, true},
    {"vi", "Tiếng Việt", "Vietnamesisch", false, true},
    {"cy", "Cymraeg", "Walisisch", false, false},
    {"xh", "isiXhosa", "Xhosa", false, false},
    {"yi", "ייִדיש", "Jiddisch", true, false},
    {"yo", "Yorùbá", "Yoruba", false, false},
    {"yua", "Maaya t'aan", "Yukatekisch", false, false},
    {"zu", "isiZulu", "Zulu", false, true},
}};

// The index holds pointers into platformLanguagesTable, which has static storage, so they stay
// valid for the whole run and no row is copied. std::less<> lets find() take a string_view
// directly, without building a std::string for the query. The map is handed out as const: nothing
// changes it once it is built, so several threads may read it at once.
const std::map<std::string, const PlatformLanguageRow*, std::less<>>& platformLanguagesIndex()
{
    // Filled once, on the first call; C++ makes other threads wait until a function-local static
    // is initialized. A row added to the table is picked up here without further steps.
    static const auto index = [] {
        std::map<std::string, const PlatformLanguageRow*, std::less<>> m;
        for (const auto& row : platformLanguagesTable) {
            // Assignment through operator[] means a later row with the same code would silently
            // replace an earlier one, so codes in the table have to be unique, also when case is
            // ignored.
            m[std::string(row.code)] = &row;
            // For "zh-Hant" this adds the key "zh-hant" beside the original spelling, which lets
            // lookup() match without regard to case. For a code already in lower case, such as
            // "de", it writes the same pointer to the same key again.
            m[text::asciiLower(row.code)] = &row;
        }
        return m;
    }();
    return index;
}

} // namespace

// Asks ICU afresh on each call and caches nothing, which matters to a caller that wants the names
// of all 191 rows. The result is either ICU's English name or the row's de member.
std::string PlatformLanguages::Row::english() const
{
    // ICU functions do nothing when handed a status that already signals failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag(code);
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // Three cases end here: a tag ICU cannot parse, a locale marked as bogus, and a tag without a
    // language part, for which getLanguage() is empty.
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return std::string(de);
    icu::UnicodeString name;
    // The language name alone is tested first. getDisplayName() adds script or region, so for an
    // unknown language with a script the result would be the code plus an addition, which no
    // longer equals the code and would pass as a name.
    locale.getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string language;
    name.toUTF8String(language);
    // ICU answers with the code itself when it knows no name.
    if (language.empty() || language == locale.getLanguage()) return std::string(de);
    // The full name now replaces the bare one: for "pt-PT" the test above saw "Portuguese", and
    // the result becomes "Portuguese (Portugal)". For "pt" both are "Portuguese", since ICU sees
    // only the tag and not the region named in the row.
    name.remove();
    locale.getDisplayName(icu::Locale::getEnglish(), name);
    // toUTF8String() appends to its argument, so a fresh string is needed; reusing language would
    // join both names.
    std::string out;
    name.toUTF8String(out);
    return out;
}

// A view of the static table, not a copy: it stays valid for the whole run and keeps the table's
// order.
std::span<const PlatformLanguages::Row> PlatformLanguages::all() { return platformLanguagesTable; }

// Matches whole codes only and never shortens a tag: "PT-pt" finds the row "pt-PT", but "de-AT"
// gives nullptr rather than the row for "de". An empty code gives nullptr too. The pointer refers
// to the static table, so the caller must not free it and may keep it.
const PlatformLanguages::Row* PlatformLanguages::lookup(std::string_view code)
{
    const auto& index = platformLanguagesIndex();
    if (auto it = index.find(text::asciiLower(code)); it != index.end()) return it->second;
    if (auto it = index.find(code); it != index.end()) return it->second;
    return nullptr;
}

bool PlatformLanguages::voiceAllowedFor(std::string_view code, bool kanzelfunk)
{
    // Without the restriction the code is not looked at, so even one that is absent from the table
    // is allowed.
    if (!kanzelfunk) return true;
    const Row* row = lookup(code);
    // An unknown code counts as having no voice, and the null test has to come before the member
    // access. With kanzelfunk set, "ar" is allowed, while "ab" and "de-AT" are not.
    return row && row->voice;
}

// Takes the edition from Edition; voiceAllowedFor() is the form for a caller that has to name the
// edition itself.
bool PlatformLanguages::voiceAllowed(std::string_view code)
{
    return voiceAllowedFor(code, Edition::isKanzelfunkEdition());
}

} // namespace kelvane

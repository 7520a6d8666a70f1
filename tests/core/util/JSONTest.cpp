/*
 * Checks the typed layer over JSON values: reading single keys, reading structs through field
 * tables, enum names, and the key path an error carries. Readers differ in how they treat a
 * missing key, null and a wrong type, and the tests set them side by side. Inner and TestColour
 * are small types made for this, with the conversions the layer looks for. The last test writes a
 * file with given permissions and moves it aside.
 */
#include "core/util/JSON.hpp"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct Inner {
    int count = 0;
    std::optional<std::string> note;
};

// Coded through a field table, so the key-path tests below read through `readFields`.
constexpr auto innerFields = std::make_tuple(json::field("count", &Inner::count), json::field("note", &Inner::note));

// Found through the namespace of Inner, so both functions have to stay beside the type.
void to_json(JSON& j, const Inner& v) { json::putFields(j, v, innerFields); }
// Replaces the whole value, so nothing from an earlier content of v remains when a key is absent.
void from_json(const JSON& j, Inner& v) { v = json::readFields(j, innerFields); }

} // namespace KELVANE_FILE_LOCAL

// Outside the file's own namespace: the names table below must name it from here.
enum class TestColour { red, green };

// The one source of the names for encode, decode, toString and enumFromString. The array size is
// written out: a new enumerator needs both an entry and a larger number.
template <> struct json::EnumNames<TestColour> {
    static constexpr std::array<std::pair<TestColour, std::string_view>, 2> table{
        {{TestColour::red, "red"}, {TestColour::green, "green"}}};
};

namespace KELVANE_FILE_LOCAL {

TEST(JSON, IntegersOnlyFromExactlyIntegralNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    };
    // What counts is the value, not the spelling: 3.0 is read as 3. 1e300 is a whole number too,
    // but beyond 64 bits.
    for (const Case& c : std::vector<Case>{{"3", true, 3},
                                           {"3.0", true, 3},
                                           {"-7", true, -7},
                                           {"3.5", false, 0},
                                           {"true", false, 0},
                                           {"\"3\"", false, 0},
                                           {"1e300", false, 0}}) {
        JSON j = JSON::parse(std::string("{\"n\":") + c.text + "}");
        if (c.ok) {
            EXPECT_EQ(json::require<std::int64_t>(j, "n"), c.value) << c.text;
        } else {
            EXPECT_THROW(json::require<std::int64_t>(j, "n"), DecodeError) << c.text;
        }
    }
    // The range of the target type is checked as well; a plain cast would turn 300 into 44.
    EXPECT_THROW(json::require<std::int8_t>(JSON::parse(R"({"n":300})"), "n"), DecodeError);
}

TEST(JSON, NumberBeyondDoubleIsADecodeError)
{
    // A double ends near 1.8e308. The parser refuses such a number wherever it stands, also deep
    // in an object or array, and with the same error type as a failed read.
    for (const char* text : {"1e400", R"({"n": -33e33333})", R"([1, 2, 111110e0011000])"})
        EXPECT_THROW(json::parse(text), DecodeError) << text;
}

TEST(JSON, BooleansOnlyFromBooleans)
{
    EXPECT_TRUE(json::require<bool>(JSON::parse(R"({"b":true})"), "b"));
    EXPECT_THROW(json::require<bool>(JSON::parse(R"({"b":1})"), "b"), DecodeError);
    EXPECT_THROW(json::require<bool>(JSON::parse(R"({"b":"true"})"), "b"), DecodeError);
}

TEST(JSON, NullCountsAsMissingForOptionals)
{
    JSON j = JSON::parse(R"({"a":null})");
    EXPECT_EQ(json::optional<int>(j, "a"), std::nullopt);
    EXPECT_EQ(json::valueOr<int>(j, "a", 4), 4);
    // Null is no value for require, while optional and valueOr take it as absent.
    EXPECT_THROW(json::require<int>(j, "a"), DecodeError);
    EXPECT_THROW(json::optional<int>(JSON::parse(R"({"a":"x"})"), "a"), DecodeError);
    // A wrong type makes optional throw; lenient is the reader that falls back to its default
    // there as well.
    EXPECT_EQ(json::lenient<int>(JSON::parse(R"({"a":"x"})"), "a", 9), 9);
}

TEST(JSON, FieldTableReadsStrictly)
{
    struct Case {
        const char* text;
        std::optional<Inner> read; // none: refused
        std::string path;          // of the refusal
    };
    // Unknown keys are ignored. The empty path of the last case means that the value itself, an
    // array, is refused and not a key in it.
    const Case cases[] = {
        {R"({"count":2,"note":"a","other":true})", Inner{2, "a"}, ""},
        {R"({"count":2,"note":null})", Inner{2, std::nullopt}, ""},
        {R"({"count":2})", Inner{2, std::nullopt}, ""},
        {R"({"note":"a"})", std::nullopt, "count"},
        {R"({"count":null})", std::nullopt, "count"},
        {R"({"count":2,"note":3})", std::nullopt, "note"},
        {R"([1])", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            const auto inner = json::decode<Inner>(JSON::parse(c.text));
            // Reached when decoding succeeded, so a case that expects a refusal fails here; the
            // handler below checks the opposite.
            ASSERT_TRUE(c.read);
            EXPECT_EQ(inner.count, c.read->count);
            EXPECT_EQ(inner.note, c.read->note);
        } catch (const DecodeError& e) {
            EXPECT_FALSE(c.read);
            EXPECT_EQ(e.path(), c.path);
        }
    }
    EXPECT_EQ(json::encode(Inner{3, std::nullopt}).dump(), R"({"count":3})");

    // A field with a default keeps it when the key is missing or null, and still refuses a wrong type.
    struct Levelled {
        int level = 5;
    };
    constexpr auto levelled = std::make_tuple(json::fieldOr("level", &Levelled::level));
    // The 5 comes from the member's own initialiser, so the default is written in the struct and
    // not repeated in the table.
    EXPECT_EQ(json::readFields(JSON::parse("{}"), levelled).level, 5);
    EXPECT_EQ(json::readFields(JSON::parse(R"({"level":null})"), levelled).level, 5);
    EXPECT_EQ(json::readFields(JSON::parse(R"({"level":2})"), levelled).level, 2);
    EXPECT_THROW(json::readFields(JSON::parse(R"({"level":"x"})"), levelled), DecodeError);
}

TEST(JSON, ErrorsNameTheKeyPath)
{
    JSON j = JSON::parse(R"({"list":[{"count":1},{"count":"x"}]})");
    try {
        json::require<std::vector<Inner>>(j, "list");
        // Without this a read that throws nothing would pass the test unnoticed.
        FAIL();
    } catch (const DecodeError& e) {
        // The path is put together across the levels: the key, the index of the second element,
        // then the field inside it.
        EXPECT_EQ(e.path(), "list[1].count");
    }
    try {
        json::require<std::map<std::string, Inner>>(JSON::parse(R"({"m":{"de":{}}})"), "m");
        FAIL();
    } catch (const DecodeError& e) {
        // Map keys join the path like field names, and a missing field is named just as one of the
        // wrong type is.
        EXPECT_EQ(e.path(), "m.de.count");
    }
}

TEST(JSON, AbsentOptionalWritesNoKeyAndNonFiniteIsRefused)
{
    EXPECT_EQ(json::dump(json::encode(Inner{2, std::nullopt})), R"({"count":2})");
    // The slash is written as it is, not as "\/".
    EXPECT_EQ(json::dump(json::encode(Inner{2, "a/b"})), R"({"count":2,"note":"a/b"})");
    JSON j = JSON::object();
    // JSON has no notation for NaN or infinity, so writing one is an error and does not quietly
    // become null.
    EXPECT_THROW(json::put(j, "x", std::nan("")), EncodeError);
    EXPECT_THROW(json::put(j, "x", INFINITY), EncodeError);
}

TEST(JSON, EnumerationsByRawValueCaseSensitive)
{
    EXPECT_EQ(json::decode<TestColour>(JSON("green")), TestColour::green);
    EXPECT_THROW(json::decode<TestColour>(JSON("Green")), DecodeError);
    EXPECT_EQ(json::encode(TestColour::red), JSON("red"));
    EXPECT_EQ(toString(TestColour::green), "green");
    EXPECT_EQ(enumFromString<TestColour>("blue"), std::nullopt);
}

TEST(AtomicFile, ReplacesWholeFileWithModeAndKeepsBrokenAside)
{
    test::TempDir dir;
    auto path = dir / "sub/folder/file.json";
    // Neither folder exists yet; the write creates them, with the last argument as their mode and
    // the one before it as the file's.
    writeFileAtomically(path, "one", 0600, 0700);
    writeFileAtomically(path, "two", 0600, 0700);
    EXPECT_EQ(*readFile(path), "two");
    auto perms = std::filesystem::status(path).permissions();
    // Compared for equality under the mask, so a permission bit for group or others would fail,
    // not just a missing owner bit.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Looks at the upper of the two new folders, since the mode must hold for the ones in between
    // too.
    EXPECT_EQ(std::filesystem::status(dir / "sub").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // After two writes the file is alone in its folder, without a temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

    auto aside = keepAside(path, "defekt");
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file is moved, not copied: the old path is gone, and the returned path holds the last
    // content under a name that carries the given word.
    EXPECT_EQ(*readFile(aside), "two");
    EXPECT_NE(aside.filename().string().find("file.json.defekt-"), std::string::npos);
    EXPECT_EQ(readFile(dir / "missing"), std::nullopt);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

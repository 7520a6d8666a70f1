/*
 * Pins how HistoryJSON turns two versions of a document into a stored difference and applies it
 * again. difference() works on a part made of key paths, a keyed list or a whole document, and
 * returns a signature naming what changed, the old and new values as JSON texts, and a change for
 * the describers; no result means there is nothing to record. listApply() takes the two stored
 * texts of a list difference and moves a current document from one side to the other, which the
 * round-trip test does in both directions. Stored texts are compared byte for byte, so expected
 * values first pass through canonical().
 */
#include "server/history/HistoryJSON.hpp"

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Keys ignore case here, and signatures show them in lower case: the term "Gnade" appears as
// "gnade".
const HistoryList glossaryKind{std::nullopt, "term", true, {}, {}};
// The picture is a large field: it is stored only if it differs between the two sides, and
// otherwise taken from the current item when the difference is applied.
const HistoryList speakerKind{std::nullopt, "id", false, {}, {"photoBase64"}};
// The list sits under "examples" in an object. "ignored" is compared and restored as one value,
// not item by item.
const HistoryList trainingKind{"examples", "id", false, {"ignored"}, {}};

// Lets the tables write keys in any order and with free spacing. It throws on text that is not
// JSON, the empty default of the case structs included.
std::string canonical(std::string_view text) { return HistoryJSON::data(JSON::parse(text)); }

TEST(HistoryJSON, CanonicalBytesSortKeysKeepSlashesAndRefuseBrokenText)
{
    // Keys are sorted at every depth, while array order is content and stays.
    EXPECT_EQ(HistoryJSON::data(JSON::parse(R"({"b":"a/b","a":[1,{"d":1,"c":2}]})")),
              R"({"a":[1,{"c":2,"d":1}],"b":"a/b"})");
    // A lone 0xff byte is not valid UTF-8, which the JSON library refuses to serialise by default;
    // data() answers "null" here instead of throwing.
    EXPECT_EQ(HistoryJSON::data(JSON("\xff")), "null");
    EXPECT_EQ(HistoryJSON::data(JSON(5)), "5");

    const JSON null(nullptr);
    EXPECT_TRUE(HistoryJSON::same(nullptr, nullptr));
    // A null pointer stands for a missing value, which is not the same as a value that is JSON
    // null.
    EXPECT_FALSE(HistoryJSON::same(nullptr, &null));
    EXPECT_TRUE(HistoryJSON::sameData(R"({ "a" : 1, "b": 2 })", R"({"b":2,"a":1})"));
    EXPECT_FALSE(HistoryJSON::sameData("[1,2]", "[2,1]"));
    // Both unreadable read as missing, and missing equals missing.
    EXPECT_TRUE(HistoryJSON::sameData("{", "nicht json"));
    EXPECT_FALSE(HistoryJSON::sameData("{", "null"));
}

// A key counts as secret if a listed word occurs anywhere in it, whatever the case. That also
// catches harmless keys such as "maxTokens", and their changes in a part are then not recorded.
// "SCHLÜSSEL" needs lower-casing that reaches beyond ASCII, since its umlaut takes two bytes in
// UTF-8.
TEST(HistoryJSON, SecretKeysByLowerCasedSubstring)
{
    for (const char* key : {"adminPassword", "Token", "geheimerSchluessel", "apiToken", "passwordAdminSet", "Kennwort2",
                            "maxTokens", "tokenUsage", "API_KEY", "SCHLÜSSEL", "clientSecret"})
        EXPECT_TRUE(HistoryJSON::isSecret(key)) << key;
    for (const char* key : {"name", "term", "apiUrl", "passage"}) EXPECT_FALSE(HistoryJSON::isSecret(key)) << key;

    // The key goes together with its value at any depth, also in objects inside arrays; its
    // siblings stay.
    EXPECT_EQ(HistoryJSON::withoutSecrets(JSON::parse(R"({"a":{"token":1,"b":[{"passwort":2,"c":3}]},"d":4})")),
              JSON::parse(R"({"a":{"b":[{"c":3}]},"d":4})"));
}

struct PartCase {
    const char* name;
    const char* before;
    const char* after;
    // Dotted key paths. Each one shuts out its own value and everything below it, but not its
    // neighbours.
    std::set<std::string, std::less<>> exclude;
    // None: nothing is recorded.
    std::optional<std::string> signature;
    // Only the changed values, nested as in the document. A side where the key is missing holds
    // null.
    const char* alt = "";
    const char* updated = "";
    // In the order the comparison finds them, which can differ from the sorted order in the
    // signature.
    std::vector<std::string> paths = {};
};

class PartDifference : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartDifference, StoresOnlyTheChangedValues)
{
    const auto& c = GetParam();
    const auto d = HistoryJSON::difference(HistoryPart{c.exclude}, c.before, c.after);
    ASSERT_EQ(d.has_value(), c.signature.has_value());
    // Rows that expect nothing leave alt and updated empty, and parsing an empty text would throw,
    // so they have to end here.
    if (!d) return;
    EXPECT_EQ(d->signature, *c.signature);
    EXPECT_EQ(d->alt, canonical(c.alt));
    EXPECT_EQ(d->after, canonical(c.updated));
    EXPECT_EQ(d->change.paths, c.paths);
    // For a part, the describers get the same reduced values that are stored, not the full
    // documents.
    EXPECT_EQ(d->change.alt, JSON::parse(c.alt));
    EXPECT_EQ(d->change.after, JSON::parse(c.updated));
}

// Objects present on both sides are entered key by key, and anything else is recorded whole at the
// path where it differs. In "leaf" only a.c changes from 2 to 3, so b and d are not stored. In
// "added" x is missing before, so the whole {"y":1} is stored under "x" and not under "x.y". An
// array with one changed element is stored complete. Secret keys are skipped while comparing and
// also removed from an object stored whole. Text that cannot be parsed yields no difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartDifference,
    ::testing::Values(
        PartCase{"leaf",
                 R"({"a":{"b":1,"c":2},"d":1})",
                 R"({"a":{"b":1,"c":3},"d":1})",
                 {},
                 "a.c",
                 R"({"a":{"c":2}})",
                 R"({"a":{"c":3}})",
                 {"a.c"}},
        PartCase{"added", "{}", R"({"x":{"y":1}})", {}, "x", R"({"x":null})", R"({"x":{"y":1}})", {"x"}},
        PartCase{"removed", R"({"x":1})", "{}", {}, "x", R"({"x":1})", R"({"x":null})", {"x"}},
        PartCase{"onlySecrets",
                 R"({"adminPassword":"a","n":{"Token":"1","geheimerSchluessel":"x"}})",
                 R"({"adminPassword":"b","n":{"Token":"2","geheimerSchluessel":"y"}})",
                 {},
                 std::nullopt},
        PartCase{"harmlessKeysCaughtBySubstring", R"({"maxTokens":1})", R"({"maxTokens":2})", {}, std::nullopt},
        PartCase{"secretBesideAChange",
                 R"({"apiKey":"a","port":1})",
                 R"({"apiKey":"b","port":2})",
                 {},
                 "port",
                 R"({"port":1})",
                 R"({"port":2})",
                 {"port"}},
        PartCase{"excludedAndNeighbour",
                 R"({"online":{"address":"a","enabled":false}})",
                 R"({"online":{"address":"b","enabled":true}})",
                 {"online.address"},
                 "online.enabled",
                 R"({"online":{"enabled":false}})",
                 R"({"online":{"enabled":true}})",
                 {"online.enabled"}},
        PartCase{"excludedSubtree",
                 R"({"lookahead":{"ranges":{"x":1}}})",
                 R"({"lookahead":{"ranges":{"x":2}}})",
                 {"lookahead.ranges"},
                 std::nullopt},
        PartCase{"arrayWhole",
                 R"({"l":[1,2,3]})",
                 R"({"l":[1,5,3]})",
                 {},
                 "l",
                 R"({"l":[1,2,3]})",
                 R"({"l":[1,5,3]})",
                 {"l"}},
        PartCase{
            "objectBecomesScalar", R"({"a":{"b":1}})", R"({"a":3})", {}, "a", R"({"a":{"b":1}})", R"({"a":3})", {"a"}},
        PartCase{"replacedObjectLosesItsSecrets",
                 R"({"a":1})",
                 R"({"a":{"token":"t","x":1}})",
                 {},
                 "a",
                 R"({"a":1})",
                 R"({"a":{"x":1}})",
                 {"a"}},
        // Found depth first ("a.b" before "a-c"); the signature sorts whole texts.
        PartCase{"signatureSortsPaths",
                 R"({"a":{"b":1},"a-c":1})",
                 R"({"a":{"b":2},"a-c":2})",
                 {},
                 "a-c,a.b",
                 R"({"a":{"b":1},"a-c":1})",
                 R"({"a":{"b":2},"a-c":2})",
                 {"a.b", "a-c"}},
        PartCase{"bareValues", "5", "6", {}, "", "5", "6", {""}},
        // Missing and JSON null differ; both sides then store null.
        PartCase{"nullAdded", R"({"a":1})", R"({"a":1,"b":null})", {}, "b", R"({"b":null})", R"({"b":null})", {"b"}},
        PartCase{"unchanged", R"({"a":[1],"b":{"c":"x"}})", R"({"b":{"c":"x"},"a":[1]})", {}, std::nullopt},
        PartCase{"notJSON", "{", R"({"a":1})", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A keyed list inside a settings document: the signature names the items a change touched.
struct KeyedListCase {
    const char* name;
    const char* before;
    const char* after;
    // The marks in brackets are ~ for a changed item, - for a removed one, + for a new one and ^
    // when only the order differs. Removals come before additions, as in "languages[-pl,+uk]".
    const char* signature;
};

class KeyedListInAPart : public ::testing::TestWithParam<KeyedListCase> {};

// Without the item names, switching "es" and then "pl" would both carry the signature "languages"
// and could not be told apart.
TEST_P(KeyedListInAPart, SignatureNamesTheTouchedItems)
{
    const auto& c = GetParam();
    // No exclusions; the second member maps the dotted path of a list to the field that identifies
    // its items.
    const HistoryPart art{{}, {{"languages", "code"}, {"a.list", "id"}}};
    const auto d = HistoryJSON::difference(art, c.before, c.after);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->signature, c.signature);
    // The paths the describer sees stay plain key paths.
    for (const auto& path : d->change.paths) EXPECT_EQ(path.find('['), std::string::npos) << path;
}

// A list missing on one side reads as empty, so its items count as added. In "addedAndRemoved" the
// item "es" also changes its index, but a move is named only when nothing else changed. If an item
// lacks the key field, or the value is no list, the signature falls back to the bare path.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedListInAPart,
    ::testing::Values(
        KeyedListCase{"oneItemChanged", R"({"languages":[{"code":"es","offered":true},{"code":"pl","offered":true}]})",
                      R"({"languages":[{"code":"es","offered":false},{"code":"pl","offered":true}]})",
                      "languages[~es]"},
        KeyedListCase{
            "anotherItemChanged", R"({"languages":[{"code":"es","offered":false},{"code":"pl","offered":true}]})",
            R"({"languages":[{"code":"es","offered":false},{"code":"pl","offered":false}]})", "languages[~pl]"},
        KeyedListCase{"addedAndRemoved", R"({"languages":[{"code":"es"},{"code":"pl"}]})",
                      R"({"languages":[{"code":"uk"},{"code":"es"}]})", "languages[-pl,+uk]"},
        KeyedListCase{"onlyTheOrder", R"({"languages":[{"code":"es"},{"code":"pl"}]})",
                      R"({"languages":[{"code":"pl"},{"code":"es"}]})", "languages[^]"},
        KeyedListCase{"listAppears", R"({})", R"({"languages":[{"code":"es"}]})", "languages[+es]"},
        KeyedListCase{"nestedPath", R"({"a":{"list":[{"id":"x","v":1}]}})", R"({"a":{"list":[{"id":"x","v":2}]}})",
                      "a.list[~x]"},
        // Items that cannot be told apart keep the plain path.
        KeyedListCase{"itemWithoutKey", R"({"languages":[{"name":"a"}]})", R"({"languages":[{"name":"b"}]})",
                      "languages"},
        KeyedListCase{"noList", R"({"languages":1})", R"({"languages":2})", "languages"},
        KeyedListCase{"besideAPlainPath", R"({"gain":1,"languages":[{"code":"es","offered":true}]})",
                      R"({"gain":2,"languages":[{"code":"es","offered":false}]})", "gain,languages[~es]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    HistoryList art;
    const char* before;
    const char* after;
    // Item marks joined by commas, then "|" and the names of changed extra fields:
    // "~anna,+bert|ignored". With no item touched it starts with the bar, as in "|ignored".
    std::optional<std::string> signature;
    const char* alt = "";
    const char* updated = "";
};

class ListDifference : public ::testing::TestWithParam<ListCase> {};

// Each side is stored as an object of three members: "eintraege" holds the items, "positionen" the
// index of each one in that side's own list, and "felder" the changed extra fields. Adding Gnade
// after Amen leaves the old side empty and gives the new side position 1.
TEST_P(ListDifference, StoresTheChangedItemsWithTheirPositions)
{
    const auto& c = GetParam();
    const auto d = HistoryJSON::difference(c.art, c.before, c.after);
    ASSERT_EQ(d.has_value(), c.signature.has_value());
    // Rows without a signature have no texts to compare, and canonical() would throw on their
    // empty defaults.
    if (!d) return;
    EXPECT_EQ(d->signature, *c.signature);
    EXPECT_EQ(d->alt, canonical(c.alt));
    EXPECT_EQ(d->after, canonical(c.updated));
}

// Items are matched by key, so moving one is no change, and changing the key is a removal plus an
// addition. If two items share a key the later one counts: x with n 1 and X with n 2 compare as n
// 2, which equals the new list. A changed secret field still marks the item as changed, although
// both stored sides then look alike. A picture that is new is stored as null on the old side, so
// that undo can tell it from a picture merely left out because it did not change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListDifference,
    ::testing::Values(
        ListCase{"added", glossaryKind, R"([{"term":"Amen"}])", R"([{"term":"Amen"},{"term":"Gnade"}])", "+gnade",
                 R"({"eintraege":[],"felder":{},"positionen":[]})",
                 R"({"eintraege":[{"term":"Gnade"}],"felder":{},"positionen":[1]})"},
        ListCase{"removed", glossaryKind, R"([{"term":"Amen"},{"term":"Gnade"}])", R"([{"term":"Amen"}])", "-gnade",
                 R"({"eintraege":[{"term":"Gnade"}],"felder":{},"positionen":[1]})",
                 R"({"eintraege":[],"felder":{},"positionen":[]})"},
        ListCase{"capitalisationIsAChange", glossaryKind, R"([{"term":"Gnade"}])", R"([{"term":"gnade"}])", "~gnade",
                 R"({"eintraege":[{"term":"Gnade"}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"term":"gnade"}],"felder":{},"positionen":[0]})"},
        ListCase{"renamedIsRemovalAndAddition", glossaryKind, R"([{"term":"Gnade"}])", R"([{"term":"Segen"}])",
                 "-gnade,+segen", R"({"eintraege":[{"term":"Gnade"}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"term":"Segen"}],"felder":{},"positionen":[0]})"},
        ListCase{"movedIsNoChange", glossaryKind, R"([{"term":"a"},{"term":"b"}])", R"([{"term":"b"},{"term":"a"}])",
                 std::nullopt},
        ListCase{"laterDuplicateCounts", glossaryKind, R"([{"term":"x","n":1},{"term":"X","n":2}])",
                 R"([{"term":"X","n":2}])", std::nullopt},
        ListCase{"itemWithoutKeyIgnored", glossaryKind, R"([{"foo":1}])", R"([{"foo":2}])", std::nullopt},
        ListCase{"secretFieldsNotStored", speakerKind, R"([{"id":"a","apiToken":"1","name":"A"}])",
                 R"([{"id":"a","apiToken":"2","name":"A"}])", "~a",
                 R"({"eintraege":[{"id":"a","name":"A"}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"id":"a","name":"A"}],"felder":{},"positionen":[0]})"},
        ListCase{"onlyThePictureChanged", speakerKind, R"([{"id":"a","name":"A","photoBase64":"p1"}])",
                 R"([{"id":"a","name":"A","photoBase64":"p2"}])", "~a",
                 R"({"eintraege":[{"id":"a","name":"A","photoBase64":"p1"}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"id":"a","name":"A","photoBase64":"p2"}],"felder":{},"positionen":[0]})"},
        ListCase{"unchangedPictureLeftOut", speakerKind, R"([{"id":"a","name":"Anna","photoBase64":"p"}])",
                 R"([{"id":"a","name":"Anne","photoBase64":"p"}])", "~a",
                 R"({"eintraege":[{"id":"a","name":"Anna"}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"id":"a","name":"Anne"}],"felder":{},"positionen":[0]})"},
        ListCase{"newPictureStoresNullBefore", speakerKind, R"([{"id":"a"}])", R"([{"id":"a","photoBase64":"p"}])",
                 "~a", R"({"eintraege":[{"id":"a","photoBase64":null}],"felder":{},"positionen":[0]})",
                 R"({"eintraege":[{"id":"a","photoBase64":"p"}],"felder":{},"positionen":[0]})"},
        ListCase{"onlyTheExtraField", trainingKind, R"({"examples":[],"ignored":["a"]})",
                 R"({"examples":[],"ignored":["a","b"]})", "|ignored",
                 R"({"eintraege":[],"felder":{"ignored":["a"]},"positionen":[]})",
                 R"({"eintraege":[],"felder":{"ignored":["a","b"]},"positionen":[]})"},
        ListCase{"itemsAndField", trainingKind, R"({"examples":[{"id":"anna","t":1}]})",
                 R"({"examples":[{"id":"anna","t":2},{"id":"bert"}],"ignored":["x"]})", "~anna,+bert|ignored",
                 R"({"eintraege":[{"id":"anna","t":1}],"felder":{"ignored":null},"positionen":[0]})",
                 R"({"eintraege":[{"id":"anna","t":2},{"id":"bert"}],"felder":{"ignored":["x"]},"positionen":[0,1]})"},
        ListCase{"listMissing", trainingKind, R"({"other":[]})", R"({"examples":[]})", std::nullopt},
        ListCase{"notAListOfObjects", glossaryKind, "[1]", R"([{"term":"a"}])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the stored texts are reduced. The item pairs handed to the describers keep unchanged
// pictures and secret fields, and the change's own alt stays an empty object for a list.
TEST(HistoryJSON, ListChangeDescribesTheUnalteredItems)
{
    const auto d = HistoryJSON::difference(speakerKind, R"([{"id":"a","name":"Anna","photoBase64":"p","token":"t"}])",
                                           R"([{"id":"a","name":"Anne","photoBase64":"p","token":"t"}])");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->change.entries.size(), 1u);
    EXPECT_EQ(d->change.entries[0].alt, JSON::parse(R"({"id":"a","name":"Anna","photoBase64":"p","token":"t"})"));
    EXPECT_EQ(d->change.alt, JSON::object());
}

TEST(HistoryJSON, WholeDocumentsKeepEverythingAndNeverShareASignature)
{
    const HistoryKind whole = HistoryWhole{};
    // Compared by content, so different spacing alone records nothing.
    EXPECT_FALSE(HistoryJSON::difference(whole, R"({"hints":"a"})", R"({ "hints" : "a" })"));
    // The same transition is computed twice on purpose: equal input must still give two different
    // signatures.
    const auto first = HistoryJSON::difference(whole, R"({"hints":"a","token":1})", R"({"hints":"b","token":2})");
    const auto second = HistoryJSON::difference(whole, R"({"hints":"a","token":1})", R"({"hints":"b","token":2})");
    ASSERT_TRUE(first && second);
    // A whole document is stored with its secret keys, unlike parts and list items.
    EXPECT_EQ(first->alt, R"({"hints":"a","token":1})");
    EXPECT_EQ(first->signature.rfind("ganz-", 0), 0u);
    // The prefix "ganz-" has 5 characters; the 36 after it make up the part that differs from one
    // call to the next.
    EXPECT_EQ(first->signature.size(), 5u + 36u);
    EXPECT_NE(first->signature, second->signature);
    EXPECT_EQ(first->change.after, JSON::parse(R"({"hints":"b","token":2})"));
}

// One step of undo or redo: state is the current document, target the stored side to bring back,
// and leaving the stored side being given up.
struct ApplyCase {
    const char* name;
    HistoryList art;
    const char* state;
    const char* target;
    const char* leaving;
    const char* result;
};

class ListApply : public ::testing::TestWithParam<ApplyCase> {};

// Items named in leaving but not in target are removed, and items in target are replaced in place
// or inserted. In "undoOfAnAddition" the target is empty and leaving names "gnade", so "Gnade"
// goes while A and Z stay.
TEST_P(ListApply, RestoresTheStoredItemsAndKeepsTheRest)
{
    const auto& c = GetParam();
    EXPECT_EQ(HistoryJSON::listApply(c.state, c.art, c.target, c.leaving), canonical(c.result));
}

// A position only matters for an item that is no longer in the list, and it is limited to the
// list's range: 5 in a list of one item means the end, -3 the start, and no position the end. An
// item without the key field cannot be addressed and is left alone. Of the stored extra fields
// only those listed in the kind are restored, so "other" keeps 1 although the target says 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListApply,
    ::testing::Values(
        ApplyCase{"undoOfAnAddition", glossaryKind, R"([{"term":"A"},{"term":"Gnade"},{"term":"Z"}])",
                  R"({"eintraege":[],"positionen":[]})", R"({"eintraege":[{"term":"gnade"}],"positionen":[1]})",
                  R"([{"term":"A"},{"term":"Z"}])"},
        ApplyCase{"undoOfARemovalAtItsIndex", glossaryKind, R"([{"term":"A"},{"term":"C"}])",
                  R"({"eintraege":[{"term":"B"}],"positionen":[1]})", "{}",
                  R"([{"term":"A"},{"term":"B"},{"term":"C"}])"},
        ApplyCase{"atTheEndWhenTheListIsShorter", glossaryKind, R"([{"term":"A"}])",
                  R"({"eintraege":[{"term":"B"}],"positionen":[5]})", "{}", R"([{"term":"A"},{"term":"B"}])"},
        ApplyCase{"negativePositionIsTheStart", glossaryKind, R"([{"term":"A"}])",
                  R"({"eintraege":[{"term":"B"}],"positionen":[-3]})", "{}", R"([{"term":"B"},{"term":"A"}])"},
        ApplyCase{"noPositionIsTheEnd", glossaryKind, R"([{"term":"A"}])", R"({"eintraege":[{"term":"B"}]})", "{}",
                  R"([{"term":"A"},{"term":"B"}])"},
        ApplyCase{"changedItemReplacedInPlace", glossaryKind, R"([{"term":"A"},{"term":"gnade","n":2},{"term":"Z"}])",
                  R"({"eintraege":[{"term":"Gnade","n":1}],"positionen":[1]})",
                  R"({"eintraege":[{"term":"gnade","n":2}],"positionen":[1]})",
                  R"([{"term":"A"},{"term":"Gnade","n":1},{"term":"Z"}])"},
        ApplyCase{"largeFieldKeptFromTheCurrentItem", speakerKind, R"([{"id":"a","name":"X","photoBase64":"cur"}])",
                  R"({"eintraege":[{"id":"a","name":"Y"}],"positionen":[0]})", "{}",
                  R"([{"id":"a","name":"Y","photoBase64":"cur"}])"},
        ApplyCase{"itemWithoutKeySurvives", glossaryKind, R"([{"x":1},{"term":"a"}])", "{}",
                  R"({"eintraege":[{"term":"a"}]})", R"([{"x":1}])"},
        ApplyCase{"extraFieldRestored", trainingKind, R"({"examples":[],"ignored":["a","b"],"other":1})",
                  R"({"eintraege":[],"felder":{"ignored":["a"],"other":2},"positionen":[]})", "{}",
                  R"({"examples":[],"ignored":["a"],"other":1})"},
        ApplyCase{"unreadableTargetsReadAsEmpty", glossaryKind, R"([{"term":"A"}])", "{", "[1]", R"([{"term":"A"}])"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored sides that cannot be read count as empty, but the current state must be readable, because
// the result is built from it. The three states are broken text, a list field that is no array,
// and an array where an object is needed.
TEST(HistoryJSON, ApplyingToAnUnreadableStateFails)
{
    for (const char* state : {"{", R"({"examples":1})", "[1]"}) {
        try {
            HistoryJSON::listApply(state, trainingKind, "{}", "{}");
            // Reached only if listApply returned instead of throwing.
            ADD_FAILURE() << state;
        } catch (const HistoryError& e) {
            EXPECT_EQ(e, HistoryError::failed("Stand nicht lesbar"));
        }
    }
}

// Whatever changed, undo brings the before list back and redo the after list.
TEST(HistoryJSON, UndoAndRedoOfAListDifferenceRoundTrip)
{
    // In each pair the items that stay keep their relative order. A list difference does not
    // record moves, so a pair that reorders items could not be restored.
    const std::vector<std::pair<const char*, const char*>> transitions{
        {R"([{"term":"a"},{"term":"b"},{"term":"c"}])", R"([{"term":"a"},{"term":"c"}])"},
        {R"([{"term":"a"},{"term":"c"}])", R"([{"term":"a"},{"term":"b","n":1},{"term":"c"}])"},
        {R"([{"term":"a","n":1},{"term":"b"}])", R"([{"term":"A","n":2},{"term":"b"}])"},
        {R"([{"term":"Gnade"},{"x":0}])", R"([{"term":"Segen"},{"x":0}])"},
        {R"([])", R"([{"term":"a"},{"term":"b"}])"},
        {R"([{"term":"a"},{"term":"b"},{"term":"c"},{"term":"d"}])", R"([{"term":"b"},{"term":"d","n":1}])"},
    };
    for (const auto& [before, after] : transitions) {
        const auto d = HistoryJSON::difference(glossaryKind, before, after);
        ASSERT_TRUE(d) << before;
        // Undo starts from the new list with alt as the target; redo below swaps the two sides. In
        // the last pair undo starts from b and d: d gets its old value, a returns at index 0 and c
        // at index 2, which gives a, b, c, d again.
        EXPECT_EQ(HistoryJSON::listApply(after, glossaryKind, d->alt, d->after), canonical(before)) << before;
        EXPECT_EQ(HistoryJSON::listApply(before, glossaryKind, d->after, d->alt), canonical(after)) << after;
    }
}

// The text shown is the message the failure carries, without a prefix or the HTTP status, for the
// project's own error types as well as for a standard exception.
TEST(HistoryJSON, FailureTextsAreTheFailuresOwn)
{
    // The generic parameter keeps the concrete error type, so the exception pointer holds that
    // type and not a base class slice.
    auto text = [](auto error) { return HistoryJSON::failureText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(HistoryError::areaMissing("glossar")), "Bereich glossar ist gerade nicht verfügbar");
    EXPECT_EQ(text(ControllerError::unavailable("Sprecherkarten nicht verfügbar")), "Sprecherkarten nicht verfügbar");
    EXPECT_EQ(text(HTTPError(400, std::string("Port ungültig"))), "Port ungültig");
    EXPECT_EQ(text(std::runtime_error("Platte voll")), "Platte voll");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// The JSON the server writes for its socket events (jsonText) and for the change history
// (HistoryJSON::data), over values of any shape: writing never throws, and what it writes
// reads back as the same value. Text that is no UTF-8 or a number that is not finite is
// refused as a whole ("{}" and "null"), never written half.

#include <cmath>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.hpp"
#include "core/records/Sentence.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/HistoryJSON.hpp"

using namespace kelvane;

namespace {

struct Shape {
    bool utf8 = true;
    bool finite = true;
};

// Of the value as built: a key given twice keeps only its last value.
void measure(const JSON& value, Shape& shape)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>())) shape.finite = false;
    if (value.is_string() && !text::isValidUTF8(value.get_ref<const std::string&>())) shape.utf8 = false;
    if (value.is_object())
        for (const auto& [key, item] : value.items())
            if (!text::isValidUTF8(key)) shape.utf8 = false;
    if (value.is_structured())
        for (const auto& item : value) measure(item, shape);
}

JSON someValue(FuzzedDataProvider& input, int depth)
{
    const int kind = input.ConsumeIntegralInRange(0, depth > 0 ? 8 : 6);
    switch (kind) {
    case 0: return nullptr;
    case 1: return input.ConsumeBool();
    case 2: return input.ConsumeIntegral<std::int64_t>();
    case 3: return input.ConsumeIntegral<std::uint64_t>();
    case 4: return input.ConsumeFloatingPoint<double>();
    case 5:
    case 6: return input.ConsumeRandomLengthString(64);
    case 7: {
        JSON array = JSON::array();
        const int n = input.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) array.push_back(someValue(input, depth - 1));
        return array;
    }
    default: {
        JSON object = JSON::object();
        const int n = input.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) {
            std::string key = input.ConsumeRandomLengthString(16);
            object[key] = someValue(input, depth - 1);
        }
        return object;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const JSON value = someValue(input, 4);
    Shape shape;
    measure(value, shape);
    // Events go out whatever the text: bytes that are no UTF-8 become U+FFFD, and only a
    // value with a non-finite number is withheld.
    const std::string event = jsonText(value);
    fuzz::check(text::isValidUTF8(event), "an event carries bytes that are no UTF-8");
    if (!shape.finite) {
        fuzz::check(event == "{}", "an unwritable value was written");
    } else {
        const JSON back = JSON::parse(event, nullptr, false);
        fuzz::check(!back.is_discarded(), "an event is no JSON");
        if (shape.utf8) fuzz::check(back == value, "an event does not read back");
    }

    const std::string stored = HistoryJSON::data(value);
    if (!shape.utf8) {
        fuzz::check(stored == "null", "a history state with broken text was written");
    } else if (shape.finite) {
        const auto back = HistoryJSON::read(stored);
        fuzz::check(back && *back == value && HistoryJSON::data(*back) == stored, "a history state does not read back");
    }

    // A sentence, as the visitor and admin sockets carry it.
    Sentence sentence(input.ConsumeIntegral<std::int64_t>(), SourceLanguage::de(), input.ConsumeRandomLengthString(64));
    sentence.translations["en"] = input.ConsumeRandomLengthString(64);
    if (input.ConsumeBool()) sentence.start = input.ConsumeFloatingPointInRange<double>(0, 1e9);
    const std::string sentenceText = jsonText(encodedObject(sentence));
    const JSON back = JSON::parse(sentenceText, nullptr, false);
    fuzz::check(!back.is_discarded() && back.is_object() && !back.empty(), "a sentence event is no JSON");
    if (text::isValidUTF8(sentence.text) && text::isValidUTF8(sentence.translations["en"])) {
        Sentence read = back.get<Sentence>();
        fuzz::check(read == sentence, "a sentence does not read back");
    }
    return 0;
}

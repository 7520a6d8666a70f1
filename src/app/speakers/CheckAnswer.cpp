#include "app/speakers/CheckAnswer.hpp"

#include "app/speakers/AnswerRecord.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto sampleCheckFields = std::make_tuple(
    json::field("ok", &SampleCheck::ok), json::field("totalSeconds", &SampleCheck::totalSeconds),
    json::field("speechSeconds", &SampleCheck::speechSeconds), json::field("usedSeconds", &SampleCheck::usedSeconds),
    json::field("lufs", &SampleCheck::lufs), json::field("speechShare", &SampleCheck::speechShare),
    json::field("problems", &SampleCheck::problems), json::field("warnings", &SampleCheck::warnings));

constexpr auto checkAnswerFields = std::make_tuple(json::field("check", &CheckAnswer::check));

} // namespace

void to_json(JSON& j, const SampleCheck& v) { json::putFields(j, v, sampleCheckFields); }
void from_json(const JSON& j, SampleCheck& v) { v = json::readFields(j, sampleCheckFields); }
void to_json(JSON& j, const CheckAnswer& v) { json::putFields(j, v, checkAnswerFields); }
void from_json(const JSON& j, CheckAnswer& v) { v = json::readFields(j, checkAnswerFields); }

// An unreadable verdict leaves the check area empty, as none would.
std::optional<CheckAnswer> checkAnswerRead(std::string_view data) { return answerRecord<CheckAnswer>(data); }

std::optional<CheckAnswer> checkAnswerRead(const AppAnswer& answer) { return answerRecord<CheckAnswer>(answer); }

} // namespace kelvane

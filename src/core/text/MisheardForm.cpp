/*
 * Writes and reads a misheard form as JSON, choosing on write between a plain string and an
 * object.
 */
#include "core/text/MisheardForm.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto misheardFormFields =
    std::make_tuple(json::field("heard", &MisheardForm::heard), json::field("replace", &MisheardForm::replace));

} // namespace

void to_json(JSON& j, const MisheardForm& m)
{
    if (!m.replace && m.context.empty()) {
        j = m.heard;
        return;
    }
    json::putFields(j, m, misheardFormFields);
    if (!m.context.empty()) json::put(j, "context", m.context);
}

void from_json(const JSON& j, MisheardForm& m)
{
    if (j.is_string()) {
        m = MisheardForm{j.get<std::string>(), std::nullopt, {}};
        return;
    }
    if (!j.is_object()) json::typeMismatch(j, "string or object");
    m = json::readFields(j, misheardFormFields);
    // Dropping the empty text lets a later write shorten the entry: {"heard":"x","replace":""}
    // without context is written back as "x".
    if (m.replace && m.replace->empty()) m.replace.reset();
    m.context = json::valueOr<std::vector<std::string>>(j, "context", {});
}

} // namespace kelvane

#pragma once

// The record an answer of the speaker operations carries, read strictly: none when the bytes
// are no JSON, or one key of the record is missing or unreadable, as a page would take none.

#include <optional>
#include <string_view>

#include "core/util/JSON.hpp"
#include "engine/records/SpeakerAnswers.hpp"

namespace kelvane {

template <class Record> std::optional<Record> answerRecord(std::string_view data)
{
    const JSON document = JSON::parse(data, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    try {
        return json::decode<Record>(document);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// None as well when the operation failed: its `fehler` is the caller's to show.
template <class Record> std::optional<Record> answerRecord(const AppAnswer& answer)
{
    if (answer.error || !answer.data) return std::nullopt;
    return answerRecord<Record>(std::string_view(*answer.data));
}

} // namespace kelvane

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/SourceLanguage.hpp"
#include "core/translation/TranslationPiece.hpp"
#include "core/translation/TranslationRequest.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

class Translator {
public:
    virtual ~Translator() = default;

    virtual std::string name() const = 0;
    // Whether this translator can translate from `source` into all of `targets`.
    virtual boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) = 0;
    // Pieces arrive in the order they become ready; a failure finishes the stream with an
    // error, as a rule a TranslationError.
    virtual AsyncStream<TranslationPiece> translate(const TranslationRequest& request) = 0;
    // The least time a try of `targets` languages gets, whatever the coordinator's time-out: a
    // model on this machine's CPU writes one language after the other, where a service answers
    // all of them in about the same time. 0: the time-out as set.
    virtual double minimumTrySeconds(std::size_t targets) const
    {
        (void)targets;
        return 0;
    }
};

using TranslatorPtr = std::shared_ptr<Translator>;

} // namespace kelvane

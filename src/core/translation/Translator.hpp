#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/SourceLanguage.hpp"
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
};

using TranslatorPtr = std::shared_ptr<Translator>;

} // namespace kelvane

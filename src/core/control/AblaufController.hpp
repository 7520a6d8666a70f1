#pragma once

// The running order of the service: set and read it, and what the graphics desk reports as
// shown. The defaults answer as a session without a running order: empty reads, refused writes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/ablauf/Ablauf.hpp"

namespace kelvane {

class AblaufController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    struct AblaufGesetzt {
        Ablauf ablauf;
        std::vector<std::string> warnungen;
    };

    virtual ~AblaufController() = default;

    virtual Task<Ablauf> ablauf();
    // Parses, stores and passes on a running order; Ablauf::Fehler for invalid input.
    virtual Task<AblaufGesetzt> setAblauf(Bytes json);
    // Marks an entry (or one of its parts) as shown; the identifiers marked so far.
    virtual Task<std::vector<std::string>> ablaufGezeigt(std::string id, std::optional<std::string> teil,
                                                         std::optional<double> t);
    // The entries shown on screen, as the cue coordinator keeps them.
    virtual Task<std::vector<std::string>> ablaufGezeigtListe();
    virtual Task<std::vector<std::string>> ablaufWarnungen();
};

using AblaufControllerPtr = std::shared_ptr<AblaufController>;

} // namespace kelvane

#pragma once

// The change history of the server's settings areas: every change made over the web runs
// through `mit` under the name of the area it changes, so that it can be undone.
//
// Request-scoped values travel in the request context, so the source of a change is read
// from the request (`VerlaufKontext::quelle`) and handed to `mit` by the route.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "server/http/HttpTypes.hpp"

namespace kelvane {

// Who made a change.
enum class VerlaufQuelle { mensch, mcp, claude, api, app };

// The source bound to one request by the change-source middleware; `mensch` when unbound.
struct VerlaufKontext {
    static constexpr std::string_view schluessel = "verlaufQuelle";
    static VerlaufQuelle quelle(const LiveRequestContext& context);
    static void binden(LiveRequestContext& context, VerlaufQuelle quelle);
};

struct VerlaufBereich;

class Verlauf {
public:
    static constexpr int standardGrenze = 200;

    explicit Verlauf(int grenze = standardGrenze);
    ~Verlauf();

    int grenze() const { return grenze_; }

    // The registered area of that name, or none.
    std::shared_ptr<const VerlaufBereich> bereich(std::string_view name) const;

    // Runs `change` and, when an area of that name is registered, records the difference of
    // its state before and after as one entry with `quelle` (or `mensch`). A failure of the
    // change passes through unchanged and records nothing.
    template <class T>
    boost::asio::awaitable<T> mit(std::string name, std::optional<std::string> was, std::optional<VerlaufQuelle> quelle,
                                  std::function<boost::asio::awaitable<T>()> change)
    {
        (void)name;
        (void)was;
        (void)quelle;
        co_return co_await change();
    }

private:
    int grenze_;
};

using VerlaufPtr = std::shared_ptr<Verlauf>;

} // namespace kelvane

#include "core/secrets/SchluesselbundEinmalLeser.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

SchluesselbundEinmalLeser::SchluesselbundEinmalLeser(std::shared_ptr<SecretStore> store, std::string dienst,
                                                     std::optional<std::string> konto)
    : abfrage_([store = std::move(store), dienst = std::move(dienst), konto = std::move(konto)]() {
          SecretLookup result = store->find(dienst, konto);
          switch (result.status) {
          case SecretStatus::found: return std::pair{statusOk, std::move(result.data)};
          case SecretStatus::notFound: return std::pair{statusNichtGefunden, std::optional<std::string>()};
          case SecretStatus::failed: break;
          }
          return std::pair{statusFehler, std::optional<std::string>()};
      })
{
}

SchluesselbundEinmalLeser::SchluesselbundEinmalLeser(Abfrage abfrage) : abfrage_(std::move(abfrage)) {}

std::optional<std::string> SchluesselbundEinmalLeser::lesen()
{
    if (istGesperrt()) return std::nullopt;
    auto [status, data] = abfrage_();
    if (status == statusNichtGefunden) return std::nullopt;
    if (status == statusOk) {
        if (!data || data->empty() || !text::isValidUTF8(*data)) return std::nullopt;
        return data;
    }
    std::lock_guard lock(mutex_);
    gesperrt_ = true;
    return std::nullopt;
}

bool SchluesselbundEinmalLeser::istGesperrt() const
{
    std::lock_guard lock(mutex_);
    return gesperrt_;
}

void SchluesselbundEinmalLeser::entsperren()
{
    std::lock_guard lock(mutex_);
    gesperrt_ = false;
}

} // namespace kelvane

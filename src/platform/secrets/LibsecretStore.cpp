#include "platform/secrets/LibsecretStore.hpp"

#include <vector>

#include <libsecret/secret.h>
#include <spdlog/spdlog.h>

#include "core/util/LastingState.hpp"

namespace kelvane {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = {
        "org.kelvane.Live.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

// A keyring that cannot be reached stays so: the services ask it every 30 s.
LastingState& keyringTrouble()
{
    static LastingState trouble;
    return trouble;
}

// Owns a GError and logs it when it is news; the message names the operation, never the secret.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error) g_error_free(error);
    }
    bool failed(const char* what)
    {
        if (!error) {
            if (keyringTrouble().clear(what)) spdlog::info("Schlüsselbund: {} wieder möglich", what);
            return false;
        }
        if (keyringTrouble().changed(what, error->message))
            spdlog::warn("Schlüsselbund: {} fehlgeschlagen: {}", what, error->message);
        return true;
    }
};

GHashTable* attributes(const std::string& service, const std::optional<std::string>& account)
{
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
    if (account) g_hash_table_insert(table, g_strdup("account"), g_strdup(account->c_str()));
    return table;
}

// Accounts of the items of `service`; nullopt on failure.
std::optional<std::vector<std::string>> accountsOf(const std::string& service)
{
    ErrorHolder e;
    GHashTable* query = attributes(service, std::nullopt);
    GList* items = secret_password_searchv_sync(schema(), query, SECRET_SEARCH_ALL, nullptr, &e.error);
    g_hash_table_unref(query);
    if (e.failed("Suchen")) return std::nullopt;
    std::vector<std::string> accounts;
    for (GList* it = items; it; it = it->next) {
        GHashTable* attrs = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(it->data));
        if (attrs) {
            const auto* account = static_cast<const char*>(g_hash_table_lookup(attrs, "account"));
            accounts.emplace_back(account ? account : "");
            g_hash_table_unref(attrs);
        }
    }
    g_list_free_full(items, g_object_unref);
    return accounts;
}

} // namespace

SecretLookup LibsecretStore::find(const std::string& service, const std::optional<std::string>& account)
{
    ErrorHolder e;
    GHashTable* query = attributes(service, account);
    gchar* password = secret_password_lookupv_sync(schema(), query, nullptr, &e.error);
    g_hash_table_unref(query);
    if (e.failed("Lesen")) return {SecretStatus::failed, std::nullopt};
    if (!password) return {SecretStatus::notFound, std::nullopt};
    std::string value(password);
    secret_password_free(password);
    return {SecretStatus::found, std::move(value)};
}

bool LibsecretStore::replace(const std::string& service, const std::string& account, const std::string& label,
                             const std::string& secret)
{
    {
        // Same attributes: the Secret Service replaces the item in place, in one step.
        ErrorHolder e;
        GHashTable* attrs = attributes(service, account);
        const gboolean stored = secret_password_storev_sync(schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                            secret.c_str(), nullptr, &e.error);
        g_hash_table_unref(attrs);
        if (e.failed("Speichern") || !stored) return false;
    }
    // Items of the service under other accounts would shadow the new one for readers that
    // ask without an account; they go only now that the new item is safe.
    auto accounts = accountsOf(service);
    if (!accounts) return true;
    for (const auto& other : *accounts) {
        if (other == account) continue;
        ErrorHolder e;
        GHashTable* attrs = attributes(service, other);
        secret_password_clearv_sync(schema(), attrs, nullptr, &e.error);
        g_hash_table_unref(attrs);
        e.failed("Aufräumen");
    }
    return true;
}

bool LibsecretStore::removeAll(const std::string& service)
{
    ErrorHolder e;
    GHashTable* attrs = attributes(service, std::nullopt);
    secret_password_clearv_sync(schema(), attrs, nullptr, &e.error);
    g_hash_table_unref(attrs);
    return !e.failed("Löschen");
}

bool LibsecretStore::available()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    if (service) g_object_unref(service);
    return service != nullptr;
}

std::shared_ptr<SecretStore> makeKeychainStore() { return std::make_shared<LibsecretStore>(); }

} // namespace kelvane

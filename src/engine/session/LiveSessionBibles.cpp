// The Bible list and upload of the admin pages, on the session's Bible store.

#include <exception>
#include <string>

#include "core/bible/BibleImportError.hpp"
#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

// Lists the installed Bibles as JSON and imports an uploaded one, both on the session's strand. A
// list that cannot be read is logged and answered as an empty array, so the page still gets valid
// JSON. A successful import answers with the fresh list from biblesJSON.
LiveSession::Task<LiveSession::Bytes> LiveSession::biblesJSON()
{
    KELVANE_ENTER_STRAND(strand_, biblesJSON());
    try {
        JSON list = JSON::array();
        for (const auto& info : translationStores_.bibles->installed()) list.push_back(info);
        co_return list.dump();
    } catch (const std::exception& e) {
        note(LogLevel::warning, std::string("Bibelliste nicht lesbar: ") + e.what());
        co_return "[]";
    }
}

LiveSession::Task<LiveSession::Bytes> LiveSession::importBible(std::string language, Bytes data)
{
    KELVANE_ENTER_STRAND(strand_, importBible(std::move(language), std::move(data)));
    BibleInfo info;
    try {
        info = translationStores_.bibles->importBible(language, data);
    } catch (const BibleImportError& e) {
        // Only the import's own error becomes a bad request carrying its text; other exceptions
        // pass to the caller unchanged.
        throw ControllerError::badRequest(e.what());
    }
    // A Bible without a translation name is logged as "ohne Namen", one without a verse count as 0
    // verses.
    note(LogLevel::info, "Bibel " + info.language + " importiert: " +
                             (info.translation.empty() ? std::string("ohne Namen") : info.translation) + ", " +
                             std::to_string(info.verses.value_or(0)) + " Verse");
    co_return co_await biblesJSON();
}

} // namespace kelvane

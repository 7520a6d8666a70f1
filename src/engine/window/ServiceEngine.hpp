#pragma once

// Running the service as the desk's live page, its toolbar and the resume after a restart
// drive it: start, pause, resume, stop, the scene, the day's languages and the sermon
// language, and the speaker mode a resumed service had.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/Language.hpp"
#include "core/records/Scene.hpp"
#include "core/records/SourceLanguage.hpp"

namespace kelvane {

class ServiceEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~ServiceEngine() = default;

    virtual Task<void> start() = 0;
    virtual Task<void> pause() = 0;
    virtual Task<void> resume() = 0;
    virtual Task<void> stop() = 0;
    virtual Task<void> setScene(Scene scene) = 0;

    // The defaults below do nothing.
    virtual Task<void> keepLanguage(std::string code);
    // The sermon language as the operator chooses it; `automatic` lets the recogniser switch
    // between German and English. A code that is no source language changes nothing.
    virtual Task<void> setSourceLanguage(std::string code, bool automatic);
    // What a resumed service had: the sermon language and the speaker mode.
    virtual Task<void> restoreSourceLanguage(SourceLanguage source);
    virtual Task<void> restoreSpeakerMode(std::string mode);
    // Downloads the on-device translator's model the session offers, on the operator's go; the
    // progress comes with the status. Failures are logged by the session.
    virtual Task<void> installTranslationModel();
    // Stops that download; what it fetched is kept for the next go.
    virtual Task<void> cancelTranslationModel();
    // The settings' languages in table order, offered or not (none by default).
    virtual Task<std::vector<Language>> dayLanguages();
    // Offers exactly the languages of `codes` for the day; the others stay in the table,
    // withdrawn. The whole set goes each time, so requests that cross keep the last one.
    virtual Task<void> offerLanguages(std::vector<std::string> codes);
};

using ServiceEnginePtr = std::shared_ptr<ServiceEngine>;

} // namespace kelvane

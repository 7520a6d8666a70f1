/*
 * Supplies the functions that build the HTTP link to ProPresenter and test a connection, adding
 * the slide OCR and the name finder the link depends on.
 */
#include "engine/propresenter/ProPresenterLinks.hpp"

#include "core/propresenter/HTTPProPresenterService.hpp"
#include "platform/vision/SlideOCR.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

ProPresenterLinkMakers standardProPresenterLinks()
{
    ProPresenterLinkMakers makers;
    makers.service = [](ProPresenterServiceOptions options) -> ProPresenterServicePtr {
        HTTPProPresenterService::Dependencies deps;
        // Executor and bibles are copied out here because the options are moved away in the return
        // below.
        deps.executor = options.executor;
        deps.bibles = options.bibles;
        deps.ocr = SlideOCR::serviceOCR();
        deps.nameTagger = &GlossarySuggester::defaultNames;
        return HTTPProPresenterService::make(std::move(options), std::move(deps));
    };
    makers.testConnection = &HTTPProPresenterService::testConnection;
    return makers;
}

} // namespace kelvane

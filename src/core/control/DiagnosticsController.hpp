#pragma once

// The diagnostics upload of the admin page: a start that answers the run's progress record at
// once, and the progress since. The defaults answer as a session that cannot upload.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class DiagnosticsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~DiagnosticsController() = default;

    virtual Task<Bytes> startDiagnosticsUpload();
    virtual Task<Bytes> diagnosticsUploadJSON();
};

using DiagnosticsControllerPtr = std::shared_ptr<DiagnosticsController>;

} // namespace kelvane

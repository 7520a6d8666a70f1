#include "app/shell/RunningWindow.hpp"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <system_error>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "app/base/UiText.hpp"
#include "app/model/QSettingsDefaults.hpp"
#include "app/shell/AppLanguage.hpp"

namespace kelvane {

namespace asio = boost::asio;
using local = asio::local::stream_protocol;

namespace {

constexpr std::string_view request = "raise\n";
constexpr std::string_view answer = "raised\n";

local::endpoint endpointFor(const std::filesystem::path& folder)
{
    // A leading NUL puts the name in Linux's abstract namespace.
    return local::endpoint(std::string(1, '\0') + RunningWindow::socketName(folder));
}

} // namespace

std::string RunningWindow::socketName(const std::filesystem::path& folder)
{
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(folder, ec);
    if (ec) canonical = folder.lexically_normal();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(canonical.string()));
    return "kelvane-live-" + std::string(hex);
}

struct RunningWindow::Listener : std::enable_shared_from_this<Listener> {
    explicit Listener(asio::any_io_executor executor) : acceptor(executor) {}
    local::acceptor acceptor;
    std::function<void()> raise;

    static asio::awaitable<void> serve(std::shared_ptr<Listener> self)
    {
        for (;;) {
            local::socket peer(self->acceptor.get_executor());
            try {
                co_await self->acceptor.async_accept(peer, asio::use_awaitable);
            } catch (const std::exception&) {
                co_return; // closed with the window
            }
            try {
                asio::streambuf line;
                co_await asio::async_read_until(peer, line, '\n', asio::use_awaitable);
                std::string text(asio::buffers_begin(line.data()), asio::buffers_end(line.data()));
                if (text != request) continue;
                if (self->raise) self->raise();
                co_await asio::async_write(peer, asio::buffer(answer), asio::use_awaitable);
            } catch (const std::exception&) {
                // A peer that left early asked for nothing worth an answer.
            }
        }
    }
};

RunningWindow::RunningWindow(asio::any_io_executor executor, const std::filesystem::path& folder,
                             std::function<void()> raise)
    : listener_(std::make_shared<Listener>(executor))
{
    listener_->raise = std::move(raise);
    boost::system::error_code ec;
    listener_->acceptor.open(local(), ec);
    if (!ec) listener_->acceptor.bind(endpointFor(folder), ec);
    if (!ec) listener_->acceptor.listen(4, ec);
    if (ec) {
        listener_->acceptor.close(ec);
        return;
    }
    asio::co_spawn(executor, Listener::serve(listener_), asio::detached);
}

RunningWindow::~RunningWindow()
{
    // The accept ends with the acceptor; its task holds the listener until then.
    asio::post(listener_->acceptor.get_executor(), [listener = listener_] {
        boost::system::error_code ec;
        listener->acceptor.close(ec);
    });
}

bool RunningWindow::askToRaise(const std::filesystem::path& folder, std::chrono::milliseconds timeout)
{
    asio::io_context io;
    local::socket socket(io);
    bool answered = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            co_await socket.async_connect(endpointFor(folder), asio::use_awaitable);
            co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
            asio::streambuf line;
            co_await asio::async_read_until(socket, line, '\n', asio::use_awaitable);
            answered = std::string(asio::buffers_begin(line.data()), asio::buffers_end(line.data())) == answer;
        },
        [&](std::exception_ptr) { io.stop(); });
    io.run_for(timeout);
    return answered;
}

int RunningWindow::refuse(int argc, char** argv, const std::filesystem::path& folder, const std::string& refusal)
{
    std::cerr << refusal << "\n";
    const bool raised = askToRaise(folder);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelvane");
    QCoreApplication::setApplicationName("KelvaneLive");
    AppLanguageTranslator language(std::make_shared<QSettingsDefaults>());
    language.install(app);
    const QString text =
        raised ? uiText(QT_TRANSLATE_NOOP(
                     "Kelvane", "Kelvane Live läuft schon mit diesem Datenordner. Sein Fenster ist jetzt vorn."))
               : uiText(QT_TRANSLATE_NOOP("Kelvane", "Kelvane Live läuft schon mit diesem Datenordner."));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kelvane Live"), text, QMessageBox::Ok);
    box.setInformativeText(QString::fromStdString(refusal));
    box.exec();
    return 1;
}

} // namespace kelvane

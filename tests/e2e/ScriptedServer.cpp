// The real web server against a scripted session, for the browser test and the file-serving
// benchmark. It serves --web and --hls on --port (0: the system chooses), prints
// {"port":N} once it listens, then reads one JSON command per line from the standard input
// and answers each with {"ok":"<cmd>"} (or {"error":…}) once it has been carried out:
//
//   {"cmd":"status","live":true,"scene":"predigt","source":"de",
//    "languages":[{"code":"en","name":"English","audio":false,"rtl":false,"active":true}],
//    "recognizer":{"name":"","problem":"…"},"testTranslations":2}   (the last two optional;
//    a language may carry "translated" and "untranslatedCause")
//   {"cmd":"sentence","seq":1,"text":"…","translations":{"en":"…"}}   committed, then sent
//   {"cmd":"translation","seq":1,"language":"en","text":"…","test":false}   (test optional)
//   {"cmd":"failed","seq":2}
//   {"cmd":"partial","text":"…","source":"de"}
//   {"cmd":"provisional","seq":3,"language":"en","text":"…"}
//   {"cmd":"scene","scene":"lied"}   {"cmd":"live","value":false}
//   {"cmd":"audio","language":"en","available":true}
//   {"cmd":"video","ndiSource":"Kamera","jpeg":"<base64>"}   speaker by picture: the source of the
//                                     settings, the NDI runtime there, and the preview picture
//                                     (none without "jpeg")
//   {"cmd":"reload"}                  every visitor page reloads
//   {"cmd":"restart"}                 a new server object on the same port; prints the port again
//   {"cmd":"heartbeats"}              answers {"ok":"heartbeats","count":N}
//   {"cmd":"readers"}                 answers {"ok":"readers","readers":{"en":N,…}}: the open
//                                     visitor connections per language the session was told of
//   {"cmd":"calls"}                   answers {"ok":"calls","control":["start",…],"settings":[{…},…],
//                                     "glossary":[…]}: the control operations and the settings
//                                     changes received, and the glossary as stored
//
// With --admin-password P (--technik-password P) that password logs in as admin (technician);
// with --read-token T the token T grants the read role (the API's event stream takes it). The settings document starts
// as the real admin settings of default settings.
//
// With --mock-admin-token T the server runs against the mock session instead (the commands
// above then do nothing to it), with T as its admin token; the MCP client test uses it.
//
// The standard input's end stops the server and the program.

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>

#include "core/settings/AdminSettings.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "scripted/MockSessionController.hpp"
#include "server/ServerStart.hpp"

namespace {

namespace asio = boost::asio;
using namespace kelvane;

struct Options {
    std::filesystem::path web;
    std::filesystem::path hls;
    int port = 0;
    std::string adminPassword;
    std::string technicianPassword;
    std::string readToken;
    std::string mockAdminToken;
    // How long a phone may be silent before it is pinged; 0 keeps the server's own.
    int pingMilliseconds = 0;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--web")
            o.web = value;
        else if (key == "--hls")
            o.hls = value;
        else if (key == "--port")
            o.port = std::stoi(value);
        else if (key == "--admin-password")
            o.adminPassword = value;
        else if (key == "--technik-password")
            o.technicianPassword = value;
        else if (key == "--read-token")
            o.readToken = value;
        else if (key == "--mock-admin-token")
            o.mockAdminToken = value;
        else if (key == "--ping-ms")
            o.pingMilliseconds = std::stoi(value);
    }
    if (o.web.empty() || o.hls.empty()) throw std::invalid_argument("Aufruf: --web ORDNER --hls ORDNER [--port N]");
    return o;
}

void say(const JSON& j) { std::cout << j.dump() << std::endl; }

// The session as the script sets it: its status and its committed sentences.
class Script {
public:
    Script(asio::io_context& io, Options options) : io_(io), options_(std::move(options))
    {
        controller_->setPasswords(options_.adminPassword, options_.technicianPassword);
        if (!options_.readToken.empty()) controller_->setTokens({{options_.readToken, Role::read}});
        controller_->setSettings(AdminSettings::object(AppSettings()));
    }

    void start(int port)
    {
        ControllerRoles roles = ControllerRoles::of(controller_);
        if (!options_.mockAdminToken.empty()) {
            MockSessionController::Config mock{std::chrono::milliseconds(100),
                                               "",
                                               "",
                                               "",
                                               options_.mockAdminToken,
                                               "",
                                               std::nullopt,
                                               std::nullopt,
                                               std::nullopt};
            roles = ControllerRoles::of(MockSessionController::create(io_.get_executor(), std::move(mock)));
        }
        LiveServerConfig config(port, "127.0.0.1", options_.web, options_.hls, std::move(roles), ServerLogLevel::error);
        if (options_.pingMilliseconds > 0)
            config.timings.webSocketPing = std::chrono::milliseconds(options_.pingMilliseconds);
        auto future = asio::co_spawn(io_, startLiveServer(io_.get_executor(), std::move(config)), asio::use_future);
        started_ = future.get();
        say(JSON{{"port", started_.port}});
    }

    void stop()
    {
        if (started_.server) started_.server->stop();
        started_.server.reset();
    }

    void run(const JSON& c)
    {
        const std::string cmd = c.at("cmd").get<std::string>();
        JSON answer{{"ok", cmd}};
        if (cmd == "status") {
            status_.live = c.value("live", status_.live);
            status_.paused = c.value("paused", false);
            if (auto scene = scene::fromRawValue(c.value("scene", "predigt"))) status_.scene = *scene;
            if (auto source = SourceLanguage::fromRawValue(c.value("source", "de"))) status_.source = *source;
            status_.languages.clear();
            for (const auto& l : c.value("languages", JSON::array())) {
                LanguageStatus row;
                row.code = l.at("code").get<std::string>();
                row.name = l.value("name", row.code);
                row.rtl = l.value("rtl", false);
                row.audio = l.value("audio", false);
                row.active = l.value("active", true);
                if (l.contains("translated")) row.translated = l.at("translated").get<bool>();
                if (l.contains("untranslatedCause"))
                    row.untranslatedCause = l.at("untranslatedCause").get<std::string>();
                status_.languages.push_back(row);
            }
            status_.testTranslations.reset();
            if (c.contains("testTranslations")) status_.testTranslations = c.at("testTranslations").get<std::int64_t>();
            status_.recognizer.reset();
            if (c.contains("recognizer")) status_.recognizer = json::decode<RecognizerStatus>(c.at("recognizer"));
            controller_->setStatus(status_);
        } else if (cmd == "sentence") {
            Sentence s(c.at("seq").get<std::int64_t>(), status_.source, c.at("text").get<std::string>());
            s.translations = c.value("translations", std::map<std::string, std::string>{});
            s.timestamps.speechEnd = static_cast<double>(std::time(nullptr));
            sentences_.push_back(s);
            controller_->setSentences(sentences_);
            controller_->emit(PipelineEvent::Sentence{s});
        } else if (cmd == "translation") {
            const auto seq = c.at("seq").get<std::int64_t>();
            const auto language = c.at("language").get<std::string>();
            const auto text = c.at("text").get<std::string>();
            for (auto& s : sentences_)
                if (s.seq == seq) s.translations[language] = text;
            controller_->setSentences(sentences_);
            controller_->emit(PipelineEvent::Translation{seq, language, text, c.value("test", false)});
        } else if (cmd == "failed") {
            const auto seq = c.at("seq").get<std::int64_t>();
            for (auto& s : sentences_)
                if (s.seq == seq) s.failed = true;
            controller_->setSentences(sentences_);
            controller_->emit(PipelineEvent::TranslationFailed{seq});
        } else if (cmd == "partial") {
            auto source = SourceLanguage::fromRawValue(c.value("source", "de")).value_or(SourceLanguage::de());
            controller_->emit(PipelineEvent::Partial{c.at("text").get<std::string>(), source});
        } else if (cmd == "provisional") {
            controller_->emit(PipelineEvent::Provisional{
                c.at("seq").get<std::int64_t>(), c.at("language").get<std::string>(), c.at("text").get<std::string>()});
        } else if (cmd == "scene") {
            if (auto scene = scene::fromRawValue(c.at("scene").get<std::string>())) {
                status_.scene = *scene;
                controller_->setStatus(status_);
                controller_->emit(PipelineEvent::Scene{*scene});
            }
        } else if (cmd == "live") {
            status_.live = c.at("value").get<bool>();
            controller_->setStatus(status_);
            controller_->emit(PipelineEvent::Live{status_.live});
        } else if (cmd == "audio") {
            const auto language = c.at("language").get<std::string>();
            const bool available = c.value("available", true);
            for (auto& l : status_.languages)
                if (l.code == language) l.audio = available;
            controller_->setStatus(status_);
            controller_->emit(PipelineEvent::AudioAvailable{language, available});
        } else if (cmd == "video") {
            const auto source = c.value("ndiSource", std::string());
            controller_->setVideoDocument(
                JSON{{"settings", {{"ndiSource", source}}}, {"status", nullptr}, {"ndiAvailable", true}}.dump());
            std::optional<VideoPreviewFrame> picture;
            if (c.contains("jpeg")) {
                auto jpeg = base64Decode(c.at("jpeg").get<std::string>());
                if (!jpeg) throw std::invalid_argument("jpeg: kein Base64");
                picture = VideoPreviewFrame{std::move(*jpeg), 64, 36, {}};
            }
            controller_->setVideoPreview(std::move(picture));
        } else if (cmd == "reload") {
            answer["visitors"] = started_.server ? started_.server->reloadVisitors() : 0;
        } else if (cmd == "restart") {
            const int port = started_.port;
            stop();
            // The old server lets go of the port once its run has ended: until then a connect
            // still succeeds.
            for (int attempt = 0; attempt < 100 && accepts(port); ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            start(port);
        } else if (cmd == "heartbeats") {
            answer["count"] = controller_->heartbeats().size();
        } else if (cmd == "readers") {
            answer["readers"] = controller_->readers();
        } else if (cmd == "calls") {
            answer["control"] = controller_->controlCalls();
            JSON settings = JSON::array();
            for (const auto& body : controller_->settingsUpdates())
                settings.push_back(JSON::parse(body, nullptr, false));
            answer["settings"] = std::move(settings);
            answer["glossary"] = json::encode(controller_->glossaryEntries());
        } else {
            throw std::invalid_argument("unbekannter Befehl " + cmd);
        }
        say(answer);
    }

private:
    static bool accepts(int port)
    {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        boost::system::error_code ec;
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        return !ec;
    }

    asio::io_context& io_;
    Options options_;
    std::shared_ptr<FakeLiveSessionController> controller_ = std::make_shared<FakeLiveSessionController>();
    SessionInfo status_;
    std::vector<Sentence> sentences_;
    StartedServer started_;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) threads.emplace_back([&io] { io.run(); });

    int code = 0;
    {
        Script script(io, options);
        try {
            script.start(options.port);
            std::string line;
            while (std::getline(std::cin, line)) {
                if (line.empty()) continue;
                try {
                    script.run(JSON::parse(line));
                } catch (const std::exception& e) {
                    say(JSON{{"error", e.what()}});
                }
            }
        } catch (const std::exception& e) {
            std::cerr << "kelvane_scripted_server: " << e.what() << "\n";
            code = 1;
        }
        script.stop();
    }
    // Lets the stopped server close its sockets, then ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
    return code;
}

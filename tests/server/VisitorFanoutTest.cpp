#include "server/VisitorFanout.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Keeps the payloads it is handed, as a phone would read them.
class RecordingSink final : public FrameSink {
public:
    void send(const SharedFrame& frame) override
    {
        std::lock_guard lock(mutex_);
        // Short frames only here: a two-byte header.
        got_.push_back(frame->substr(2));
    }
    void checkAlive() override {}
    void cutOff() override {}

    std::vector<std::string> got() const
    {
        std::lock_guard lock(mutex_);
        return got_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> got_;
};

class FixedClock final : public Clock {
public:
    double now() const override { return 1000.0; }
};

// Enough readers of one language that the second sender takes half of them, and a few of
// another language: each phone gets each of its events once and in order, no other.
TEST(VisitorFanout, ManyReadersOfALanguageGetEveryEventOnceInOrder)
{
    boost::asio::io_context io;
    auto fanout = std::make_shared<VisitorFanout>(io.get_executor(), nullptr, std::make_shared<FixedClock>(),
                                                  std::chrono::milliseconds(60'000));
    const std::size_t many = VisitorFanout::splitFrom * 2 + 3;
    struct Reader {
        std::string language;
        std::shared_ptr<RecordingSink> sink;
    };
    std::vector<Reader> readers;
    for (std::size_t i = 0; i < many + 5; ++i)
        readers.push_back({i < many ? "en" : "fr", std::make_shared<RecordingSink>()});
    // Held, as a connection holds its phone, until it leaves.
    std::vector<VisitorFanout::PhonePtr> phones;
    for (const auto& r : readers) {
        auto phone = fanout->join(r.language, r.sink);
        phones.push_back(phone);
        VisitorState state;
        state.language = r.language;
        VisitorFanout::Intro::ForLanguage intro{makeTextFrame("hello"), makeTextFrame("backlog"), {}};
        fanout->introduce(phone, std::move(state), intro);
    }
    for (int seq = 1; seq <= 3; ++seq)
        for (const char* language : {"en", "fr"})
            fanout->take(std::make_shared<const ServerEvent>(
                ServerEvent{PipelineEvent::Translation{seq, language, std::string(language) + std::to_string(seq)}}));
    for (const auto& r : readers) {
        const auto got = r.sink->got();
        ASSERT_EQ(got.size(), 5u) << r.language;
        EXPECT_EQ(got[0], "hello");
        EXPECT_EQ(got[1], "backlog");
        for (int seq = 1; seq <= 3; ++seq) {
            const std::string text = r.language + std::to_string(seq);
            EXPECT_NE(got[1 + seq].find("\"text\":\"" + text + "\""), std::string::npos) << got[1 + seq];
        }
    }
    for (const auto& phone : phones) fanout->leave(phone);
    EXPECT_EQ(fanout->phoneCount(), 0u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

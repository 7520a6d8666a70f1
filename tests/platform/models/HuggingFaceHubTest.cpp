#include "platform/models/HuggingFaceHub.hpp"

#include <new>
#include <stdexcept>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Kind = client::HTTPError::Kind;

// What the operator reads of a failed download: the cause in German, never the library's own
// words that the exception carries.
TEST(HuggingFaceHub, AFailureIsToldWithoutTheLibrarysWords)
{
    struct Case {
        std::exception_ptr error;
        const char* says;
    };
    const std::string hub = "Hugging Face (https://huggingface.co) nicht erreichbar: ";
    const std::vector<Case> cases{
        {std::make_exception_ptr(client::HTTPError(
             Kind::resolve, "Namensauflösung von huggingface.co: Host not found (non-authoritative), try again later")),
         "Name nicht auflösbar (keine Netzverbindung?)"},
        {std::make_exception_ptr(client::HTTPError(Kind::closed, "Lesen von huggingface.co: partial message")),
         "Verbindung abgebrochen"},
        {std::make_exception_ptr(client::HTTPError(Kind::connect, "Keine Verbindung zu x: Connection refused")),
         "keine Verbindung"},
        {std::make_exception_ptr(client::HTTPError(Kind::timeout, "Verbindung zu x dauert zu lange")),
         "keine Antwort (Zeitüberschreitung)"},
        {std::make_exception_ptr(boost::system::system_error(boost::asio::error::connection_reset)), "Netzwerkfehler"},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(HuggingFaceHub::failureText("https://huggingface.co", "Whisper-Modell", e), hub + c.says)
                << e.what();
        }
    }
    // Not the network's: without "vector::_M_default_append" or "std::bad_alloc".
    EXPECT_EQ(HuggingFaceHub::failureText("https://huggingface.co", "Übersetzungsmodell",
                                          std::length_error("vector::_M_default_append")),
              "Übersetzungsmodell: Modelldatei nennt eine unmögliche Größe");
    EXPECT_EQ(HuggingFaceHub::failureText("https://huggingface.co", "Whisper-Modell", std::bad_alloc()),
              "Whisper-Modell: nicht genug Arbeitsspeicher für das Modell");
    EXPECT_EQ(HuggingFaceHub::failureText("https://huggingface.co", "Whisper-Modell", std::logic_error("basic_string")),
              "Whisper-Modell: Installation misslungen (unerwarteter Fehler)");
}

// Judged on a free space given, not asked: other programs on a shared disk change it between two
// questions.
TEST(HuggingFaceHub, TheRoomNeededIsTheFileAndTheStoresReserve)
{
    constexpr std::uint64_t reserve = HuggingFaceHub::storeReserve, give = 1ull << 30;
    struct Case {
        std::uint64_t free;
        std::uint64_t bytes;
        bool fits;
    };
    const Case cases[] = {
        {give, 0, true},
        {give, give - reserve, true},
        {give, give - reserve + 1, false},
        {give, give, false},
        {reserve - 1, 0, false},
        {give, std::uint64_t(-1), false},
        {std::uint64_t(-1), std::uint64_t(-1) - reserve + 1, false},
    };
    for (const auto& c : cases) {
        const auto lack = HuggingFaceHub::lackOfRoom(c.free, c.bytes);
        EXPECT_EQ(!lack, c.fits) << c.free << " free, " << c.bytes << " needed";
        if (!lack) continue;
        EXPECT_TRUE(lack->starts_with("zu wenig Platz auf der Platte: ")) << *lack;
        EXPECT_NE(lack->find(" Reserve für die Einstellungen und Listen, "), std::string::npos) << *lack;
        EXPECT_TRUE(lack->ends_with(" frei")) << *lack;
    }
    EXPECT_TRUE(HuggingFaceHub::freeBytes(std::filesystem::temp_directory_path()));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Builds sentences for three services in memory and turns one service into JSON text. Each service
 * gets ten psalm sentences followed by three from the table, and the sequence numbers run on from
 * one service to the next. Nothing is written to disk here; the caller stores the text under the
 * service's id.
 */
#pragma once

// Three recorded services in which "Gnade" is rendered "grace" five times and "mercy" four
// times, among ordinary sentences that are always translated alike.

#include <string>
#include <utility>
#include <vector>

#include "core/records/Sentence.hpp"
#include "core/util/JSON.hpp"

namespace kelvane::test {

struct TrainingService {
    std::string id;
    std::vector<Sentence> sentences;
};

inline std::vector<TrainingService> graceServices()
{
    // The order matters, as each service takes three rows in turn: two "grace" and one "mercy" for
    // the first and second, one and two for the third.
    const std::vector<std::pair<std::string, std::string>> grace{
        {"Wir leben allein aus Gnade und Vertrauen.", "We live by grace and trust alone."},
        {"Seine Gnade ist jeden Morgen neu.", "His grace is new every morning."},
        {"Gottes Gnade vergibt uns jeden Tag.", "God's mercy forgives us every day."},
        {"Die Gnade trägt uns durch schwere Zeiten.", "Grace carries us through hard times."},
        {"Paulus schreibt von der Gnade für alle Menschen.", "Paul writes about grace for all people."},
        {"In seiner Gnade sieht er uns an.", "In his mercy he looks at us."},
        {"Wir singen von Gnade und Frieden.", "We sing of grace and peace."},
        {"Die Gnade ist größer als unsere Schuld.", "Mercy is greater than our guilt."},
        {"Wir bitten um Gnade für die Welt.", "We ask for mercy for the world."}};
    // Newest first, as the archive lists them.
    std::vector<TrainingService> services{{"2026-12-20_1000", {}}, {"2026-12-13_1000", {}}, {"2026-12-06_1000", {}}};
    std::int64_t seq = 1;
    for (std::size_t s = 0; s < services.size(); ++s) {
        for (int i = 0; i < 10; ++i) {
            // Numbers run from 1 to 30, so no psalm sentence occurs twice: the second service
            // starts at 1 * 10 + 0 + 1 = 11.
            const std::string n = std::to_string(s * 10 + i + 1);
            Sentence sentence(seq++, SourceLanguage::de(), "Heute lesen wir Psalm " + n + ".");
            sentence.translations["en"] = "Today we read psalm " + n + ".";
            services[s].sentences.push_back(std::move(sentence));
        }
        // The third service takes rows 6 to 8, the last ones; a further service would need three
        // more rows.
        for (std::size_t g = s * 3; g < s * 3 + 3; ++g) {
            Sentence sentence(seq++, SourceLanguage::de(), grace[g].first);
            sentence.translations["en"] = grace[g].second;
            services[s].sentences.push_back(std::move(sentence));
        }
    }
    return services;
}

// The transcript.json of a service as the recorder writes its sentences.
inline std::string transcriptText(const TrainingService& service)
{
    // Starting from an array makes a service without sentences "[]" and not "null".
    JSON list = JSON::array();
    for (const auto& s : service.sentences)
        list.push_back(
            JSON{{"seq", s.seq}, {"text", s.text}, {"source", s.source.rawValue}, {"translations", s.translations}});
    return list.dump();
}

} // namespace kelvane::test

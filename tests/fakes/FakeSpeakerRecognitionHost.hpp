#pragma once

// The session as the live speaker recognition sees it: cards in memory, an embedder made from
// the test's model, the mode and the sound class to arrange, and the reasons the recognition
// gave for a new voice context, in order.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/speakers/SpeakerProfileStore.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "fakes/FakeSessionHost.hpp"
#include "speakers/SpeakerEmbedder.hpp"

namespace kelvane::test {

class FakeSpeakerRecognitionHost final : public FakeSessionHost<SessionSpeakerRecognition::Host> {
public:
    explicit FakeSpeakerRecognitionHost(SpeakerModelEngineFactory model)
        : store(std::make_shared<SpeakerProfileStore>(std::nullopt)),
          speakerEmbedder(std::make_shared<SpeakerEmbedder>(std::move(model)))
    {
    }

    bool enrolling() const override { return isEnrolling; }
    std::string speakerMode() const override { return mode; }
    std::string soundClass() override { return heard; }
    std::shared_ptr<SpeakerProfileStore> cards() override { return store; }
    std::shared_ptr<SpeakerEmbedder> embedder() override { return speakerEmbedder; }
    std::optional<SpeakerProfile> currentCard() override
    {
        return currentID ? store->profile(*currentID) : std::nullopt;
    }
    void speakerMayHaveChanged(const std::string& reason) override { changes.push_back(reason); }

    // An enrolled card with this embedding; its id.
    std::string card(const std::string& name, std::vector<float> embedding)
    {
        const auto made = store->upsert(std::nullopt, name, "", std::nullopt);
        store->setEmbedding(made.id, std::move(embedding), 30, "datei", 0);
        return made.id;
    }

    std::shared_ptr<SpeakerProfileStore> store;
    std::shared_ptr<SpeakerEmbedder> speakerEmbedder;
    bool isEnrolling = false;
    std::string mode = "auto";
    std::string heard;
    std::optional<std::string> currentID;
    std::vector<std::string> changes;
};

} // namespace kelvane::test

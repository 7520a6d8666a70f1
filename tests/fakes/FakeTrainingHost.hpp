#pragma once

// The training area's seam for tests: a training store in a folder of the test's, the glossary,
// source, hints and translators as the test sets them, and the examples live translation got.

#include <filesystem>
#include <string>
#include <vector>

#include "core/translation/TrainingStore.hpp"
#include "engine/training/SessionTraining.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeTrainingHost final : public FakeSessionHost<SessionTraining::Host> {
public:
    explicit FakeTrainingHost(const std::filesystem::path& file) : store(file) { store.load(); }

    TrainingStore& trainingStore() override { return store; }
    std::vector<GlossaryEntry> glossaryEntries() const override { return glossary; }
    SourceLanguage source() const override { return language; }
    std::string translationHints() override { return hints; }
    std::vector<TranslatorPtr> translators() override { return chain; }
    void examplesChanged(const std::vector<TranslationExample>& examples) override { handedOver.push_back(examples); }

    TrainingStore store;
    std::vector<GlossaryEntry> glossary;
    SourceLanguage language = SourceLanguage::de();
    std::string hints;
    std::vector<TranslatorPtr> chain;
    std::vector<std::vector<TranslationExample>> handedOver;
};

} // namespace kelvane::test

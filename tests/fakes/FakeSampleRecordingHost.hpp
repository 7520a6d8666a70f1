#pragma once

// The enrolment sample recording's seam for tests: the input's description and refusal as the
// test sets them, the holds in the order the area asked for them, and a data folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/sample_recording/SessionSampleRecording.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeSampleRecordingHost final : public FakeSessionHost<SessionSampleRecording::Host> {
public:
    std::string inputDescription() const override { return input; }
    std::optional<std::string> missingInput() const override { return missing; }
    void holdInput(bool on) override { holds.push_back(on); }
    std::filesystem::path dataFolder() const override { return folder; }

    std::string input = "Replay: predigt.wav";
    std::optional<std::string> missing;
    std::vector<bool> holds;
    std::filesystem::path folder;
};

} // namespace kelvane::test

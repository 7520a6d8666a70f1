#pragma once

// The picture judge of a run without the LLM service (KELVANELIVE_FAKE_VIDEO_SPRECHER): a
// FakeVideoSpeaker whose answers come from this machine's face descriptor. Each face it has
// not seen before becomes the next person, with the next gender of `genders` ("m,w":
// the first person a man, the second a woman; "unklar" beyond); the person is "gleich" or
// "vorher" when the face matches a reference picture, else "neu". A picture without a face is
// a wide shot that never votes.

#include <string>

#include "core/speakers/VideoSpeakerClient.hpp"

namespace kelvane {

VideoSpeakerClientPtr makeVideoSpeakerDummy(const std::string& genders, double delaySeconds);

} // namespace kelvane

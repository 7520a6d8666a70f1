#pragma once

// whisper.cpp's model file: the magic, the hyperparameters, the mel filterbank, the vocabulary
// as byte strings and then each tensor with its ggml shape (innermost dimension first), its
// type and its data. One writer serves the conversion of downloaded weights and the test
// models with random weights, so both stay in the layout the loader expects.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

struct WhisperHyperparameters {
    // 51865: multilingual (99 languages); 51864: English only; 51866: large-v3.
    int vocabulary = 51865;
    int audioContext = 1500;
    int audioState = 384;
    int audioHeads = 6;
    int audioLayers = 4;
    int textContext = 448;
    int textState = 384;
    int textHeads = 6;
    int textLayers = 4;
    int melBands = 80;
};

// The bounds a Whisper file's header is held to, where it is written and where it is read:
// the largest real model has 32 layers of each side and 128 mel bands.
inline constexpr int whisperMaxLayers = 64;
inline constexpr int whisperMaxMelBands = 256;

// Bins of the 400-point FFT over 16 kHz audio that the filters weigh.
inline constexpr int whisperFFTBins = 201;

// The mel filterbank Whisper was trained with (Slaney's mel scale and area normalisation over
// 0 … 8 kHz, as librosa computes it): `bands` rows of whisperFFTBins weights.
std::vector<float> whisperMelFilters(int bands);

// IEEE half precision, rounded to nearest even (subnormals kept).
std::uint16_t toHalf(float value);
float fromHalf(std::uint16_t value);

// ggml's Q8_0: blocks of 32 values, each a half-precision scale (the block's largest magnitude
// over 127) and 32 signed bytes, the values over the scale rounded. 34 bytes a block.
inline constexpr std::size_t q8Block = 32;
void quantiseQ8(std::span<const float> values, std::vector<std::uint8_t>& out);

class WhisperGgmlWriter {
public:
    // q8_0: the matrices quantised as whisper.cpp's own quantiser does (a third of the half
    // precision file's size besides the embeddings).
    enum class Storage { f32, f16, q8_0 };
    // Fills the next values of the tensor in order; called block by block.
    using Fill = std::function<void(std::span<float>)>;

    // Writes everything before the tensors. Throws std::runtime_error when the file cannot be
    // written. `melFilters` holds hyper.melBands × whisperFFTBins weights.
    // `matrices` is the model's weight type in its header (f16 or q8_0), which whisper.cpp
    // expects its matrices in.
    WhisperGgmlWriter(const std::filesystem::path& path, const WhisperHyperparameters& hyper,
                      std::span<const float> melFilters, const std::vector<std::string>& tokens,
                      Storage matrices = Storage::f16);

    // `ne` in ggml's order (innermost first, the reverse of PyTorch's shape).
    void tensor(const std::string& name, const std::vector<int>& ne, Storage storage, const Fill& fill);
    // The type whisper.cpp's own converter gives a tensor: matrices in half precision, vectors,
    // the convolution biases and the positional embeddings in single. With q8_0 the matrices of
    // two dimensions are quantised (as whisper.cpp's quantiser does); the convolutions stay in
    // half precision.
    static Storage storageFor(const std::string& name, std::size_t dimensions, Storage matrices = Storage::f16);

    // Flushes and closes; throws when the data did not reach the file.
    void close();

private:
    template <class T> void put(T value) { out_.write(reinterpret_cast<const char*>(&value), sizeof value); }
    void bytes(const void* data, std::size_t n);

    std::ofstream out_;
};

} // namespace kelvane

#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvane {

// Finds the files shipped with the program (standard glossary, bibles, API documents, test
// files) by their path relative to the resources: "glossar/standard-glossary.json".
// Folder names are lower case on Linux.
class BundledResources {
public:
    BundledResources() = delete;

    // The installed resources folder (share/kelvane-live beside the executable's bin/) when
    // it holds the name; otherwise the source tree the program was built from, looking in
    // the core sources' folder and its three nearest ancestors. A folder counts as well as a
    // file. Nothing when neither has it.
    static std::optional<std::filesystem::path> url(std::string_view name);

    // The same search below explicit roots, for tests.
    static std::optional<std::filesystem::path> find(std::string_view name,
                                                     const std::optional<std::filesystem::path>& resourcesFolder,
                                                     const std::filesystem::path& buildFolder);
};

} // namespace kelvane

#include "support/TestSupport.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kelvane::test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path dataPath(const std::string& name) { return std::filesystem::path(KELVANE_TEST_DATA) / name; }

void expectGolden(const std::string& name, const std::string& actual)
{
    const auto path = dataPath(name);
    const char* update = std::getenv("KELVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        writeText(path, actual);
        return;
    }
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << "golden file missing: " << path << " (run with KELVANE_UPDATE_GOLDEN=1)";
        return;
    }
    EXPECT_EQ(readText(path), actual) << "golden file " << path;
}

} // namespace kelvane::test

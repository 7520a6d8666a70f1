/*
 * Tests how the admin page is delivered: a version is computed from the script and style files,
 * appended to the page's references and, with the glass theme on, used for its additional
 * stylesheet and script too. The first tests call the version and rewriting functions directly on
 * temporary directories with fixed file times. One runs the rewriting on the page in the
 * repository, so that its markers and the code stay in step. The last ones go through HTTP and
 * check status, cache headers and the cases in which the page is not rewritten or not found.
 */
#include "server/AdminPage.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::dataPath;
using test::RunningServer;
using test::TempDir;
using test::writeText;

// 1700000000.123456789 s: the version counts whole milliseconds.
void setTime(const std::filesystem::path& file)
{
    // The first entry is the access time, the second the modification time. In whole milliseconds
    // this is 1700000000123; the remaining 456789 ns must not influence the version.
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

TEST(AdminPageVersion, FnvOverNameSizeAndMillisecondTimeOfEachAsset)
{
    TempDir dir;
    // Four missing assets still count: "admin.js:0:0;admin.css:0:0;glas.css:0:0;kf.js:0:0;".
    EXPECT_EQ(assetVersion(dir.path()), "6138ca0ed2");

    const auto admin = dir.path() / "admin";
    writeText(admin / "admin.js", "abc");
    writeText(admin / "modules" / "a.js", "xy");
    // The dot sorts before letters, so ".h.js" comes ahead of "a.js". The sizes are 3, 2 and 1
    // bytes.
    writeText(admin / "modules" / ".h.js", "z");
    // The times are part of the hash; left at the moment of writing they would change the expected
    // value with every run.
    for (const auto& f : {admin / "admin.js", admin / "modules" / "a.js", admin / "modules" / ".h.js"}) setTime(f);
    // Hidden module entries count, in name order.
    EXPECT_EQ(assetVersion(dir.path()), "45a352810b");
}

TEST(AdminPageVersion, LeadingZerosOfTheHashAreDropped)
{
    TempDir dir;
    // A name found by search whose hash has only nine hexadecimal digits.
    const auto module = dir.path() / "admin" / "modules" / "m868b352.js";
    writeText(module, "");
    setTime(module);
    // Nine digits, where the two versions above have ten: the number is printed without padding,
    // and a leading zero would fail here.
    EXPECT_EQ(assetVersion(dir.path()), "b97dece86");
}

// Compares versions with each other instead of with fixed values, so admin.js can keep the time at
// which it was written.
TEST(AdminPageVersion, ChangesWithModulesButNotWithOtherFiles)
{
    TempDir dir;
    const auto admin = dir.path() / "admin";
    writeText(admin / "admin.js", "abc");
    writeText(admin / "modules" / "a.js", "xy");
    setTime(admin / "modules" / "a.js");
    const std::string before = assetVersion(dir.path());
    // At most ten, not exactly ten, since a hash with leading zeros comes out shorter.
    EXPECT_LE(before.size(), 10u);
    EXPECT_EQ(before.find_first_not_of("0123456789abcdef"), std::string::npos);

    writeText(dir.path() / "index.html", "<html>");
    // Lies right beside admin.js and still does not count, nor does the index page.
    writeText(admin / "other.txt", "x");
    EXPECT_EQ(assetVersion(dir.path()), before);

    // Name and size stay the same, so the changed time alone must give a new version.
    const timespec later[2] = {{1700000001, 0}, {1700000001, 0}};
    ::utimensat(AT_FDCWD, (admin / "modules" / "a.js").c_str(), later, 0);
    const std::string touched = assetVersion(dir.path());
    EXPECT_NE(touched, before);

    // An empty module changes the version through its entry alone.
    writeText(admin / "modules" / "b.js", "");
    const std::string added = assetVersion(dir.path());
    EXPECT_NE(added, touched);
    std::filesystem::remove(admin / "modules" / "b.js");
    // Back to the earlier value: the version follows from the files present, not from the
    // directory's own time or from what was there before.
    EXPECT_EQ(assetVersion(dir.path()), touched);
}

TEST(AdminPageRewrite, VersionQueriesOnlyOnTheExactReferences)
{
    // Holds two plain references to the stylesheet, both of which must be rewritten, and forms
    // that must stay as they are: single quotes, an absolute path, an existing query and a capital
    // letter.
    const std::string page = R"(<link href="admin.css"><link href="admin.css"><link href='admin.css'>)"
                             R"(<link href="/admin/admin.css"><script src="admin.js?x=1"></script>)"
                             R"(<script src="admin.js"></script><script src="Admin.js"></script>)";
    EXPECT_EQ(versionAdminAssets(page, "ab12"),
              R"(<link href="admin.css?v=ab12"><link href="admin.css?v=ab12"><link href='admin.css'>)"
              R"(<link href="/admin/admin.css"><script src="admin.js?x=1"></script>)"
              R"(<script src="admin.js?v=ab12"></script><script src="Admin.js"></script>)");
}

// Each marker is handled by itself, so a page that lacks one still gets the others. The search is
// case-sensitive: the page in capitals comes back unchanged.
TEST(AdminPageRewrite, GlassThemeMarkers)
{
    struct Case {
        const char* page;
        const char* expected;
    };
    for (const Case& c : {
             Case{"<html lang=\"de\"><head></head><body></body></html>",
                  "<html lang=\"de\" class=\"kf\"><head><link rel=\"stylesheet\" href=\"kf/glas.css?v=7f\">\n</head>"
                  "<body><script src=\"kf/kf.js?v=7f\"></script>\n</body></html>"},
             // Another attribute on the html tag: no class, but stylesheet and script.
             Case{"<html lang=\"de\" class=\"x\"><head></head><body></body>",
                  "<html lang=\"de\" class=\"x\"><head><link rel=\"stylesheet\" href=\"kf/glas.css?v=7f\">\n</head>"
                  "<body><script src=\"kf/kf.js?v=7f\"></script>\n</body>"},
             // The first </head>, the last </body>.
             Case{"</head></head></body>x</body>",
                  "<link rel=\"stylesheet\" href=\"kf/glas.css?v=7f\">\n</head></head></body>x"
                  "<script src=\"kf/kf.js?v=7f\"></script>\n</body>"},
             Case{"<HTML lang=\"de\"></HEAD></BODY>", "<HTML lang=\"de\"></HEAD></BODY>"},
         })
        EXPECT_EQ(applyGlassTheme(c.page, "7f"), c.expected) << c.page;
}

TEST(AdminPageRewrite, GlassThemeWhenSwitchedOn)
{
    TempDir dir;
    const auto page = dir.path() / "admin" / "index.html";
    writeText(page, "<html lang=\"de\"><head><link rel=\"stylesheet\" href=\"admin.css\"></head><body></body></html>");
    // The index page is not part of the version, so the value holds for both calls below, and it
    // may be taken before or after the page is written.
    const std::string v = assetVersion(dir.path());
    // With the theme off the page still gets its version queries, but no class and no additional
    // files.
    auto off = adminPage(page, dir.path(), false);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->body, "<html lang=\"de\"><head><link rel=\"stylesheet\" href=\"admin.css?v=" + v +
                             "\"></head><body></body></html>");
    auto on = adminPage(page, dir.path(), true);
    ASSERT_TRUE(on);
    EXPECT_NE(on->body.find("<html lang=\"de\" class=\"kf\">"), std::string::npos);
    EXPECT_NE(on->body.find("kf/glas.css?v=" + v), std::string::npos);
    EXPECT_NE(on->body.find("kf/kf.js?v=" + v), std::string::npos);
    EXPECT_EQ(on->header("cache-control"), std::optional<std::string_view>("no-store"));
}

// The page in the repository keeps the exact texts the rewriting looks for.
TEST(AdminPageRewrite, ShippedPageCarriesEveryMarker)
{
    const auto web = dataPath("../../web");
    for (auto* asset : {"admin/admin.js", "admin/admin.css", "admin/kf/glas.css", "admin/kf/kf.js"})
        EXPECT_TRUE(std::filesystem::is_regular_file(web / asset)) << asset;
    // Throws if the directory does not exist, which fails the test as well.
    EXPECT_FALSE(std::filesystem::is_empty(web / "admin" / "modules"));
    // The theme is switched on so that the markers of both rewriting steps are exercised in one
    // call.
    auto page = adminPage(web / "admin" / "index.html", web, true);
    ASSERT_TRUE(page);
    const std::string v = assetVersion(web);
    // A renamed attribute or other quotes in the page would leave its reference without a version
    // unnoticed; here the missing marker is named.
    for (const std::string& marker :
         {"href=\"admin.css?v=" + v + "\"", "src=\"admin.js?v=" + v + "\"",
          std::string("<html lang=\"de\" class=\"kf\">"), "kf/glas.css?v=" + v, "kf/kf.js?v=" + v})
        EXPECT_NE(page->body.find(marker), std::string::npos) << marker;
}

TEST(AdminPageServing, BothPathsGiveTheRewrittenPageWithNoStore)
{
    RunningServer s;
    writeText(s.webRoot / "admin" / "index.html", "<p>ohne Verweise</p>");
    writeText(s.webRoot / "admin" / "admin.js", "x");
    // Taken after admin.js is written, since its size and time count. Rewriting the index page
    // later does not change this value.
    const std::string body = "<script src=\"admin.js?v=" + assetVersion(s.webRoot) + "\"></script>";
    for (auto* target : {"/admin/", "/admin/index.html"}) {
        auto r = test::get(s.port, target);
        EXPECT_EQ(r.status, 200) << target;
        EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
        // Nothing to rewrite, still no-store.
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.body, "<p>ohne Verweise</p>");
        EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
    }
    // The page is replaced while the server runs, and the next request must already deliver the
    // new text.
    writeText(s.webRoot / "admin" / "index.html", "<script src=\"admin.js\"></script>");
    EXPECT_EQ(test::get(s.port, "/admin/").body, body);
    // Script files are ordinary files with no-cache.
    EXPECT_EQ(test::get(s.port, "/admin/admin.js").header("cache-control"), "no-cache");
}

// The two last bytes cannot occur in UTF-8. The reference in front of them then stays without a
// version, the bytes go out unchanged, and the header is that of an ordinary file, no-cache
// instead of no-store.
TEST(AdminPageServing, PageThatIsNoUTF8IsServedAsTheFile)
{
    RunningServer s;
    const std::string page = "<script src=\"admin.js\"></script>\xff\xfe";
    writeText(s.webRoot / "admin" / "index.html", page);
    auto r = test::get(s.port, "/admin/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    EXPECT_EQ(r.body, page);
}

TEST(AdminPageServing, MissingPageAndPageOutsideTheRootGive404)
{
    RunningServer s;
    // Nothing has been written to the web root's admin directory yet, so this is the plain case of
    // a missing page.
    EXPECT_EQ(test::get(s.port, "/admin/").status, 404);
    writeText(s.dir / "fremd.html", "geheim");
    std::filesystem::create_directories(s.webRoot / "admin");
    // The link itself lies inside the web root but its target does not, so the decision has to go
    // by the resolved path.
    std::filesystem::create_symlink(s.dir / "fremd.html", s.webRoot / "admin" / "index.html");
    auto r = test::get(s.port, "/admin/");
    EXPECT_EQ(r.status, 404);
    // The refusal must not carry the target's text in its body either.
    EXPECT_EQ(r.body.find("geheim"), std::string::npos);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

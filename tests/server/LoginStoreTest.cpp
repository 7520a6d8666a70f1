/*
 * Checks the store of login sessions directly, without a server: creating, finding, removing and
 * evicting ids, ending a role's sessions when its password stamp changes, and keeping it all in a
 * JSON file. The store answers from memory and writes through the executor it is given, so a test
 * calls waitUntilWritten before it reads the file or writes its own. A restart is played by
 * opening a second store on the same path. Failures to read or write reach a callback and leave
 * the sessions in memory valid.
 */
#include "server/LoginStore.hpp"

#include <sys/stat.h>

#include <cctype>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"
#include "support/UnopenableFile.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The members are destroyed in reverse order, so the pool has stopped and joined its thread before
// the folder is removed.
struct Store {
    test::TempDir dir;
    boost::asio::thread_pool pool{1};
    // The "data" folder is not there at first, so the first write has to create it too.
    std::filesystem::path file = dir / "data" / "admin-sessions.json";
    std::shared_ptr<LoginStore> open() { return LoginStore::create(file, pool.get_executor()); }
};

TEST(LoginStore, IDsAreRandomHexAndSurviveARestart)
{
    Store s;
    auto store = s.open();
    const auto id = store->create(Role::technician);
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(store->create(Role::admin), id);
    EXPECT_EQ(store->role(id), Role::technician);
    EXPECT_EQ(store->role(id.substr(1)), std::nullopt);
    store->waitUntilWritten();

    struct stat info{};
    ASSERT_EQ(::stat(s.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto text = test::readText(s.file);
    // The file is one line of JSON without a line break at the end.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(LoginStore::decode(text).size(), 2u);

    auto again = s.open();
    EXPECT_EQ(again->role(id), Role::technician);
}

TEST(LoginStore, LoadingTakesOnlyWellFormedFiles)
{
    struct Case {
        const char* text;
        std::size_t sessions;
    };
    // An unknown role name costs only its own entry: "Admin" in upper case is dropped and "a"
    // stays, which gives 1. A value that is no text, like the number 1, makes the whole file count
    // as empty.
    const Case cases[] = {
        {R"({"a":"admin","b":"technik","c":"read"})", 3},
        {R"({"a":"admin","b":"Admin"})", 1},
        {R"({"a":"admin","b":1})", 0},
        {R"(["admin"])", 0},
        {"kaputt", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        Store s;
        test::writeText(s.file, c.text);
        EXPECT_EQ(s.open()->roles().size(), c.sessions) << c.text;
        // Loading never rewrites the file.
        EXPECT_EQ(test::readText(s.file), c.text);
    }
    Store missing;
    EXPECT_TRUE(missing.open()->roles().empty());
}

TEST(LoginStore, EvictsOneAtTwoHundredButLoadsAnyNumber)
{
    Store s;
    auto store = s.open();
    for (int i = 0; i < 200; ++i) store->create(Role::technician);
    const auto before = store->roles();
    const auto id = store->create(Role::admin);
    const auto after = store->roles();
    EXPECT_EQ(after.size(), 200u);
    EXPECT_EQ(after.at(id), Role::admin);
    int gone = 0;
    // Which of the old sessions goes is left open. The test asks only that one is gone and that
    // the new one was not the victim.
    for (const auto& [old, role] : before) gone += after.contains(old) ? 0 : 1;
    EXPECT_EQ(gone, 1);
    // The first store's last write must not land on the file written next.
    store->waitUntilWritten();

    JSON many = JSON::object();
    for (int i = 0; i < 250; ++i) many["s" + std::to_string(i)] = "technik";
    test::writeText(s.file, many.dump());
    auto loaded = s.open();
    EXPECT_EQ(loaded->roles().size(), 250u);
    loaded->create(Role::technician);
    // A new login removes one session and adds one. The store does not shrink a larger loaded set
    // to 200, so 250 stay 250.
    EXPECT_EQ(loaded->roles().size(), 250u);
}

TEST(LoginStore, RemovingAnUnknownIDStillRewritesTheFile)
{
    Store s;
    test::writeText(s.file, R"({"a":"admin"})");
    auto store = s.open();
    store->remove("unbekannt");
    store->waitUntilWritten();
    EXPECT_EQ(store->roles().size(), 1u);
    struct stat info{};
    ASSERT_EQ(::stat(s.file.c_str(), &info), 0);
    // The content is the same as before, so the mode is what tells of the rewrite. The logout with
    // an empty cookie in the route tests relies on the same behaviour.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    store->remove("a");
    store->waitUntilWritten();
    // Removing the last session leaves an empty object, not a missing file.
    EXPECT_EQ(test::readText(s.file), "{}");
}

TEST(LoginStore, AChangedOrClearedPasswordEndsItsRolesSessions)
{
    Store s;
    auto store = s.open();
    // The second argument is a stamp for the role's current password. The store keeps one per role
    // and ends that role's sessions when another stamp turns up.
    const auto technician = store->create(Role::technician, "stamp-1");
    const auto admin = store->create(Role::admin, "admin-1");
    // The result tells whether the stamp had changed: the same stamp gives false and touches
    // nothing.
    EXPECT_FALSE(store->checkStamp(Role::technician, "stamp-1"));
    EXPECT_TRUE(store->checkStamp(Role::technician, "stamp-2"));
    EXPECT_EQ(store->role(technician), std::nullopt);
    EXPECT_EQ(store->role(admin), Role::admin);
    // A login with the new password replaces the stamp without ending itself.
    const auto fresh = store->create(Role::technician, "stamp-2");
    EXPECT_FALSE(store->checkStamp(Role::technician, "stamp-2"));
    EXPECT_EQ(store->role(fresh), Role::technician);
    // A login after a change nobody looked up yet ends the sessions of the old password.
    const auto older = store->create(Role::admin, "admin-2");
    EXPECT_EQ(store->role(admin), std::nullopt);
    EXPECT_EQ(store->role(older), Role::admin);
    // An empty stamp stands for a role without a password, which may have no sessions.
    EXPECT_TRUE(store->checkStamp(Role::admin, ""));
    EXPECT_EQ(store->role(older), std::nullopt);
    store->waitUntilWritten();
    // Four sessions were created and three were ended, so only fresh is left in the file.
    EXPECT_EQ(LoginStore::decode(test::readText(s.file)).size(), 1u);

    // First sight of a role without a password ends what the file holds for it.
    test::writeText(s.file, R"({"a":"technik","b":"read"})");
    auto reloaded = s.open();
    // The file holds no stamps that this store could compare with, yet an empty one ends the
    // technician session at once. The read session belongs to another role and stays.
    EXPECT_TRUE(reloaded->checkStamp(Role::technician, ""));
    EXPECT_EQ(reloaded->roles().size(), 1u);
}

TEST(LoginStore, WithoutAFileSessionsLiveInMemory)
{
    boost::asio::thread_pool pool(1);
    auto store = LoginStore::create(std::nullopt, pool.get_executor());
    const auto id = store->create(Role::admin);
    // Must return even though there is nothing to write.
    store->waitUntilWritten();
    EXPECT_EQ(store->role(id), Role::admin);
}

TEST(LoginStore, AFailedWriteIsReportedOnceAndTheSessionStaysValid)
{
    test::TempDir dir;
    boost::asio::thread_pool pool(1);
    // A regular file in place of the folder makes every write fail, even for a user whom
    // permissions would not stop.
    test::writeText(dir / "blocker", "a file where the folder should be");
    std::vector<std::string> failures;
    std::mutex m;
    auto store =
        LoginStore::create(dir / "blocker" / "admin-sessions.json", pool.get_executor(), [&](const std::string& e) {
            // The callback may run on the pool's thread, so the list needs the lock.
            std::lock_guard lock(m);
            failures.push_back(e);
        });
    const auto a = store->create(Role::technician);
    store->waitUntilWritten();
    store->create(Role::technician);
    store->waitUntilWritten();
    EXPECT_EQ(store->role(a), Role::technician);
    std::lock_guard lock(m);
    // Both logins tried to write and failed, but only the first failure is reported.
    EXPECT_EQ(failures.size(), 1u);
}

// A cookie is compared whole: a prefix, an extension or a near miss of a real id is no session.
TEST(LoginStore, OnlyTheWholeIDFindsItsSession)
{
    Store s;
    auto store = s.open();
    const auto technician = store->create(Role::technician);
    const auto admin = store->create(Role::admin);
    std::string lastChanged = admin;
    // Always yields a different digit: '0' becomes '1' and anything else becomes '0'.
    lastChanged.back() = lastChanged.back() == '0' ? '1' : '0';
    // An id of digits alone has no upper-case form and would equal the real one, so the table then
    // uses the id with an added "x" instead.
    std::string upper = admin;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string cookie;
        std::optional<Role> role;
    } cases[] = {
        {technician, Role::technician},
        {admin, Role::admin},
        {admin.substr(0, admin.size() - 1), std::nullopt},
        {admin.substr(0, 1), std::nullopt},
        {"", std::nullopt},
        {admin + "0", std::nullopt},
        {admin + admin, std::nullopt},
        {lastChanged, std::nullopt},
        {upper == admin ? admin + "x" : upper, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(store->role(c.cookie), c.role) << c.cookie;
}

// The file could not be read at opening: the logins go on in memory, and the file stays as it
// is rather than being replaced by the new sessions alone.
TEST(LoginStore, AFileThatCannotBeReadIsNeverOverwritten)
{
    for (const auto kind : test::unopenableKinds()) {
        SCOPED_TRACE(test::toString(kind));
        Store s;
        // The folder must exist before something unopenable can be placed in it.
        std::filesystem::create_directories(s.file.parent_path());
        ASSERT_TRUE(test::makeUnopenable(s.file, kind));
        std::vector<std::string> failures;
        std::mutex m;
        auto store = LoginStore::create(s.file, s.pool.get_executor(), [&](const std::string& e) {
            std::lock_guard lock(m);
            failures.push_back(e);
        });
        const auto id = store->create(Role::admin);
        store->waitUntilWritten();
        EXPECT_EQ(store->role(id), Role::admin);
        // Checked after the write had its chance, so a store that replaced the file would be
        // caught here.
        EXPECT_TRUE(test::stillUnopenable(s.file, kind));
        std::lock_guard lock(m);
        EXPECT_EQ(failures.size(), 1u);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// The local database file, its schema, and the account and preference tables.

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/SavedUser.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/AppTest.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Json = nlohmann::json;
using DB = MVTtirraDataBase;

namespace {

// The path is worked out again at each call, so it follows the home folder when a test changes it.
// The file name must stay the one the database class uses, or the raw checks below would look at a
// different file.
std::filesystem::path databasePath() { return platform::Paths::documentsDirectory() / "tirraData.sql"; }

// Reads the file through a connection of its own, as the next run of the app would.
std::vector<std::vector<std::string>> rawRows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Opening read-only doesn't create a missing file, so looking at the database can't bring into
    // being the file a test expects to be absent. A missing file ends here as a test failure with
    // no rows.
    if (sqlite3_open_v2(databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and that handle still has
        // to be closed. Closing a null one does nothing.
        sqlite3_close(db);
        ADD_FAILURE() << "database file can't be opened";
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The text belongs to the statement and is valid just until the next step, so it
                // is copied into the row at once. An SQL NULL becomes the word NULL, which differs
                // from the "(null)" text the database class stores for a missing value; the tests
                // rely on telling the two apart.
                const auto* text = sqlite3_column_text(statement, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // The statement goes before the connection, because sqlite3_close refuses to close a
    // connection that still has statements. After a failed prepare the statement is null, and
    // finalizing null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Runs statements on a file through a connection of its own that may write.
void rawExec(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // Unlike rawRows, this open creates the file when it is missing, which is how a test builds a
    // whole second database. A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // sqlite3_exec runs each statement in the text in turn, so one call can create a table and
    // fill it. The error message is read from the connection and so has to be fetched before the
    // close.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool tableExists(const std::string& name) {
    // The catalogue is read directly because asking through the database class would create the
    // table being looked for. The name is pasted into the statement, so it must hold no quote, and
    // the database file must already exist.
    return !rawRows("SELECT name FROM sqlite_master WHERE type='table' AND name='" + name + "'").empty();
}

// A complete saved user with the sixteen keys the table stores. Two values, userLvl and
// userIntegral, are numbers on purpose while the rest are text, and the password holds a quote, so
// one round trip shows both the conversion to text and the handling of quotes.
Json savedUser() {
    return {{"userName", "li.wei"},     {"userPassword", "pa'ss"}, {"userId", "1001"},
            {"role", "teacher"},        {"status", "1"},           {"power", "0"},
            {"schoolId", "88"},         {"ecampus", "1"},          {"name", "李伟"},
            {"vfsUrl", "http://v/"},    {"hideString", "3,5"},     {"hideSquare", "n"},
            {"classId", "12,13"},       {"userLvl", 4},            {"userIntegral", 120},
            {"userIntegralGet", "7"}};
}

// The user id is left out because the insert takes it as a separate argument and the read doesn't
// return it. The same object can therefore be both what is written and what is expected back.
Json defaultSettings() {
    return {{"news", "1"},   {"chatNews", "1"}, {"MentionNews", "1"}, {"commenNews", "1"},
            {"NotiNews", "1"}, {"HMNews", "1"}, {"feedNews", "1"},    {"defaultTime", "60"}};
}

// Nothing is added to the shared fixture here. The tests count rows exactly and one expects no
// database file at its start, so each of them depends on beginning with a home of its own that is
// still empty.
class DataBaseAccountTest : public testing_support::AppTest {};

// ---- File and schema ----------------------------------------------------------------------

struct SchemaCase {
    // The open steps are static and take no arguments, so a plain function pointer is enough to
    // list them in a table.
    bool (*open)();
    const char* table;
    const char* statement;
};

// Pins the schema that files already on devices have. SQLite keeps the CREATE text in its
// catalogue much as it was given, so even a changed space among the columns makes the comparison
// fail. Anyone changing a column has to change the text here too, and think about files created
// with the old one.
TEST_F(DataBaseAccountTest, EachOpenStepCreatesItsTableWithExactlyItsStatement) {
    const SchemaCase cases[] = {
        {&DB::creatMSGtable, "MSGtable",
         "CREATE TABLE MSGtable (id INTEGER PRIMARY KEY AUTOINCREMENT,msgid INTEGER,userid text,friendid "
         "text,forumid text,fieldid text,status integer,msg text,sendTime timestamp,attachments text,isread "
         "integer,issuccess integer,name text,role text,CONSTRAINT norepeat unique(msgid,userid))"},
        {&DB::creatDynamicTable, "dynamicTable",
         "CREATE TABLE dynamicTable (mid INTEGER PRIMARY KEY,id INTEGER ,name text,title text,content "
         "text,likeCount text,commentCount text,comments text,attachments text,share text,lesson text,userId "
         "text,links text,dateline text,uid text,type text,vote text,perm text,more text,role text,className "
         "text,love text,activity text,decoration text,likeUsers text,CONSTRAINT userServerId "
         "unique(id,userId))"},
        {&DB::creatUsersTable, "userTable",
         "CREATE TABLE userTable (mid INTEGER,userId text PRIMARY KEY ,name text,userName text,password "
         "text,role text,power text,schoolId text)"},
        {&DB::creatSaveUserTable, "saveUserTable",
         "CREATE TABLE saveUserTable (mid INTEGER,userName text,userPassword text,userId text,role text,status "
         "text,power text,schoolId text,ecampus text,name text,vfsUrl text,hideAppString text,hideSquare "
         "text,classId text,userLvl text,userIntegral text,userIntegralGet text)"},
        {&DB::creatUserNewsSettingTable, "userNewsSettingTable",
         "CREATE TABLE userNewsSettingTable (mid INTEGER,news text,chatNews text,MentionNews text,commenNews "
         "text,NotiNews text,HMNews text,feedNews text,defaultTime text,userId text PRIMARY KEY)"},
        {&DB::creatSaveVersion, "SaveVersion", "CREATE TABLE SaveVersion (mid INTEGER,saveVersion text)"},
        {&DB::creatSaveRecordPermission, "SaveRecordPermission",
         "CREATE TABLE SaveRecordPermission (mid INTEGER,saveRecordPermission text)"},
        {&DB::creatSaveVisible, "SaveVisible", "CREATE TABLE SaveVisible (mid INTEGER,saveVisible text,uid text)"},
        {&DB::creatSaveDynamicTable, "saveDynamicTable",
         "CREATE TABLE saveDynamicTable (mid INTEGER,uid text,info text,dynamicId text PRIMARY KEY)"},
    };
    // Setting up the fixture must not open the database; the file appears with the first
    // operation.
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_TRUE(c.open());
        // Opening again keeps the table as it is.
        EXPECT_TRUE(c.open());
        // Reading the catalogue through a second connection shows that the table was committed to
        // the file and isn't merely visible to the connection that made it.
        auto rows = rawRows(std::string("SELECT sql FROM sqlite_master WHERE type='table' AND name='") +
                            c.table + "'");
        // This has to stop the test, since the next line reads the first row. More than one row
        // can't come from a repeated open either: the second call must find the table and leave it
        // alone.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.statement);
    }
}

TEST_F(DataBaseAccountTest, RowsOutliveTheConnectionThatWroteThem) {
    // No open step is called beforehand, so the insert itself must create the file and its table.
    DB::insertSaveVersion("3.2.0");
    DB::insertUsersTableWithDic({{"userId", "1001"}, {"name", "王芳"}, {"userName", "wf"}, {"password", "x"},
                                 {"role", "parent"}, {"power", "0"}, {"schoolId", "88"}});
    // A fresh connection on the file, as after a restart of the app, sees both rows.
    EXPECT_EQ(rawRows("SELECT saveVersion FROM SaveVersion"), (std::vector<std::vector<std::string>>{{"3.2.0"}}));
    EXPECT_EQ(rawRows("SELECT userId,name FROM userTable"),
              (std::vector<std::vector<std::string>>{{"1001", "王芳"}}));
    // And the operations read them back through their own new connection.
    EXPECT_EQ(DB::selectSaveVersion(), "3.2.0");
    EXPECT_EQ(DB::selectUsersTableData().size(), 1u);
}

// The file stays open between operations; what is at its place decides what they see.
TEST_F(DataBaseAccountTest, OperationsUseTheFileThatIsThereNow) {
    struct Case {
        const char* what;
        // A pointer to a lambda without captures: each change finds the file through databasePath
        // and the Paths functions instead of through local variables.
        void (*change)();
        const char* readAfter;  // the version the next operation reads
    };
    const Case cases[] = {
        {"the documents folder removed and made again",
         [] {
             // Removing the folder takes the log and the shared index with it, unlike the next
             // case, where they are left beside the missing file.
             std::filesystem::remove_all(platform::Paths::documentsDirectory());
             std::filesystem::create_directories(platform::Paths::documentsDirectory());
         },
         ""},
        // Its log and shared index stay behind, holding the last commits of the file gone.
        {"the file alone removed", [] { std::filesystem::remove(databasePath()); }, ""},
        {"the file replaced by another database",
         [] {
             const auto other = platform::Paths::temporaryDirectory() / "other.sql";
             rawExec(other,
                     "CREATE TABLE SaveVersion (mid INTEGER,saveVersion text);"
                     "INSERT INTO SaveVersion (saveVersion) VALUES ('other')");
             // The other database is finished elsewhere and then moved over the old one in a
             // single step. A connection opened earlier still refers to the old file, so going on
             // with it would read "old" where the test expects "other".
             std::filesystem::rename(other, databasePath());
         },
         "other"},
        {"the table dropped by another connection", [] { rawExec(databasePath(), "DROP TABLE SaveVersion"); }, ""},
    };
    // The cases share one home and aren't cleaned up in between, so each begins with the rows the
    // previous one left. The fourth, for example, starts with "other" and "new" in the table, adds
    // "old", and then loses all three with the dropped table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DB::insertSaveVersion("old");
        // A write through the writer thread too.
        DB::writeLater([] { DB::insertSaveRecordPermission("1"); });
        // Rows of an earlier case may still be there, so this also depends on the read returning
        // the last row. Without "old" in place the change would prove nothing, hence the ASSERT.
        ASSERT_EQ(DB::selectSaveVersion(), "old");
        c.change();
        // This is the first operation after the change and must not fail because of it. It either
        // finds the version in the new file or creates the missing table and returns empty text.
        EXPECT_EQ(DB::selectSaveVersion(), c.readAfter);
        DB::insertSaveVersion("new");
        DB::finishWrites();
        // The new row is in the file at the place, as the next run of the app reads it.
        const auto rows = rawRows("SELECT saveVersion FROM SaveVersion");
        // Calling back() on an empty list is undefined, so the test stops here if the row was
        // written elsewhere.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back()[0], "new");
        // The count shows that the write was added to what the change left and that "old" didn't
        // come back. The replaced file holds "other" and "new", which makes two; the other cases
        // start from nothing and hold just "new".
        EXPECT_EQ(rows.size(), std::string(c.readAfter).empty() ? 1u : 2u);
    }
}

TEST_F(DataBaseAccountTest, EachHomeKeepsItsOwnFile) {
    const auto first = platform::Paths::home();
    DB::insertSaveVersion("first");
    const auto second = platform::makeTemporaryFolder("tirra-test-other-home");
    platform::Paths::setHome(second);
    // Empty text, not "first": after the home changes, an operation has to leave the file it had
    // open and start on the one under the new home.
    EXPECT_EQ(DB::selectSaveVersion(), "");
    DB::insertSaveVersion("second");
    platform::Paths::setHome(first);
    // Going back must find the earlier row again, so switching homes neither clears a file nor
    // carries rows across.
    EXPECT_EQ(DB::selectSaveVersion(), "first");
    platform::Paths::setHome(second);
    EXPECT_EQ(DB::selectSaveVersion(), "second");
    platform::Paths::setHome(first);
    // The last operation worked on the second home's file, so the database is closed before that
    // folder is deleted.
    DB::close();
    std::error_code ec;
    // With an error code the removal doesn't throw, so a leftover temporary folder can't fail the
    // test.
    std::filesystem::remove_all(second, ec);
}

TEST_F(DataBaseAccountTest, AnUnusableFileGivesEmptyResults) {
    struct Case {
        const char* what;
        // Gets the database path with nothing at it and puts something there that can't be used as
        // the file.
        void (*spoil)(const std::filesystem::path&);
        bool logsError;  // the open worked but the table could not be created
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); },
         false},
        // A file that is not a database is set aside at its first operation and a new one
        // made in its place (DataBaseFaultTest).
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all takes a file, a folder or a missing path alike, so the path is free whatever
        // was there before.
        std::filesystem::remove_all(databasePath());
        c.spoil(databasePath());
        std::vector<std::string> logged;
        // The sink keeps a reference to the local list, so it has to be taken out again before
        // this round of the loop ends and the list is destroyed.
        platform::setLogSink([&](const std::string& line) { logged.push_back(line); });

        EXPECT_FALSE(DB::creatSaveVersion());
        DB::insertSaveVersion("1.0");
        // Each read has its own way of saying nothing: empty text, false, an empty dictionary, an
        // empty list or no value. Callers use these results without a separate error check, so a
        // failed open must give the same answer as an empty table.
        EXPECT_EQ(DB::selectSaveVersion(), "");
        EXPECT_FALSE(DB::selectSaveRecordPermission());
        EXPECT_EQ(DB::selectSaveUserTableData(), Json::object());
        EXPECT_EQ(DB::selectUsersTableData(), Json::array());
        EXPECT_FALSE(DB::deleteAllUsers());
        EXPECT_FALSE(DB::upDataUserNewsSettingWith("1", "60"));
        // Both message inserts return a row id, and -1 is the answer when there is no row to name.
        EXPECT_EQ(DB::insertMSGtablewith(Json::array({{{"id", 1}}}), "1"), -1);
        EXPECT_EQ(DB::insertMSGtable(Json::array({{{"id", 1}}}), "1"), -1);
        EXPECT_EQ(DB::selectTheFirst("1"), std::nullopt);
        EXPECT_EQ(DB::selectDynamicData("1", 0), Json::array());
        EXPECT_EQ(DB::selectSaveDynamicData("1"), Json::array());
        platform::setLogSink(nullptr);
        // A folder can't be opened as a database at all, so the failure comes before any table is
        // created and nothing is logged. The flag would be true for a file that opens but refuses
        // the table.
        EXPECT_EQ(!logged.empty(), c.logsError);
    }
}

// ---- Saved user ---------------------------------------------------------------------------

TEST_F(DataBaseAccountTest, ReplacingTheSavedUserLeavesOneRowWithItsSixteenKeys) {
    // Reading before anything was saved gives an empty dictionary, not one with sixteen empty
    // values, so a caller can test for a saved user with empty().
    EXPECT_EQ(DB::selectSaveUserTableData(), Json::object());
    EXPECT_EQ(DB::selectSaveUserUserNameAndPassward(), Json::object());

    Json first = savedUser();
    first["userName"] = "old";
    DB::insertSaveUserTableWithDict(first);
    // The delete drops the whole table and the next insert creates it again. That is why the count
    // below is one: the insert alone would add a second row.
    EXPECT_TRUE(DB::deleteSaveUser());
    DB::insertSaveUserTableWithDict(savedUser());

    EXPECT_EQ(rawRows("SELECT COUNT(*) FROM saveUserTable")[0][0], "1");
    Json expected = savedUser();
    expected["userLvl"] = "4";  // numbers come back as their decimal text
    expected["userIntegral"] = "120";
    EXPECT_EQ(DB::selectSaveUserTableData(), expected);
    // The dictionary key is hideString but the column is hideAppString; the names differ on
    // purpose in this check, so that a rename on one side shows up.
    EXPECT_EQ(rawRows("SELECT hideAppString FROM saveUserTable")[0][0], "3,5");
    // The short read returns three of the sixteen keys, the password among them unchanged with its
    // quote.
    EXPECT_EQ(DB::selectSaveUserUserNameAndPassward(),
              (Json{{"userName", "li.wei"}, {"userPassword", "pa'ss"}, {"userId", "1001"}}));
}

TEST_F(DataBaseAccountTest, SavedUserReadsTheLastOfSeveralRows) {
    Json a = savedUser();
    Json b = savedUser();
    b["userName"] = "second";
    b["userId"] = "2002";
    // saveUserTable has no unique column, so the second insert succeeds and both rows stay. The
    // full and the short read must pick the same row, or the name and the id could belong to
    // different users.
    DB::insertSaveUserTableWithDict(a);
    DB::insertSaveUserTableWithDict(b);
    EXPECT_EQ(DB::selectSaveUserTableData()["userName"], "second");
    EXPECT_EQ(DB::selectSaveUserUserNameAndPassward()["userId"], "2002");
}

TEST_F(DataBaseAccountTest, AMissingValueIsStoredAsNullText) {
    Json user = savedUser();
    user.erase("status");
    DB::insertSaveUserTableWithDict(user);
    // What is stored is a six-character text, not an SQL NULL, which rawRows would show as NULL
    // without brackets. Code that wants to know whether a saved value is missing has to compare
    // with this text.
    EXPECT_EQ(rawRows("SELECT status FROM saveUserTable")[0][0], "(null)");
    Json read = DB::selectSaveUserTableData();
    EXPECT_EQ(read["status"], "(null)");
    EXPECT_EQ(read["role"], "teacher");
}

TEST_F(DataBaseAccountTest, RewritingFromTheAccountStoresEachFieldAndMissingOnesAsTheirNullText) {
    // The account is one shared object, so fields set by an earlier test would otherwise appear
    // where this one expects "(null)".
    MVTAccount::resetSharedInstanceForTests();
    MVTAccount& account = MVTAccount::sharedInstance();
    account.setUserName("li.wei");
    account.setPassword("pw");
    account.setName("李伟");
    account.setUserId("1001");
    account.setRole("student");
    account.setSchoolId("1");
    account.setClassId("11,12");
    account.setEcampus(true);
    account.setHideAppString("3,5");
    account.setUserLvl("4");
    rewriteSavedUserFromAccount();
    // The second call shows that rewriting replaces the row. If it merely added one, the count
    // below would be two.
    rewriteSavedUserFromAccount();

    EXPECT_EQ(rawRows("SELECT COUNT(*) FROM saveUserTable")[0][0], "1");
    // Ten fields were set and come back, with ecampus turned from true into "1". The six that were
    // not set, such as status and vfsUrl, come back as "(null)".
    EXPECT_EQ(DB::selectSaveUserTableData(),
              (Json{{"userName", "li.wei"}, {"userPassword", "pw"}, {"name", "李伟"}, {"userId", "1001"},
                    {"role", "student"}, {"status", "(null)"}, {"power", "(null)"}, {"schoolId", "1"},
                    {"classId", "11,12"}, {"ecampus", "1"}, {"vfsUrl", "(null)"}, {"hideString", "3,5"},
                    {"hideSquare", "(null)"}, {"userLvl", "4"}, {"userIntegral", "(null)"},
                    {"userIntegralGet", "(null)"}}));
    // Clears the shared account again so that its user isn't seen by the tests that follow.
    MVTAccount::resetSharedInstanceForTests();
}

// ---- Remembered accounts --------------------------------------------------------------------

TEST_F(DataBaseAccountTest, ASecondRowForAUserIdKeepsTheFirst) {
    Json account = {{"userId", "7"}, {"name", "A"}, {"userName", "a"}, {"password", "p1"},
                    {"role", "student"}, {"power", "0"}, {"schoolId", "3"}};
    DB::insertUsersTableWithDic(account);
    Json again = account;
    again["name"] = "B";
    // userId is the primary key, so this row is refused and the name stays "A". The insert returns
    // nothing, so a caller isn't told; changing a remembered account means deleting it first.
    DB::insertUsersTableWithDic(again);
    Json other = account;
    other["userId"] = "8";
    other.erase("schoolId");
    DB::insertUsersTableWithDic(other);

    Json list = DB::selectUsersTableData();
    ASSERT_EQ(list.size(), 2u);
    // The whole row equals what was written, so the read also leaves out the table's own mid
    // column.
    EXPECT_EQ(list[0], account);
    EXPECT_EQ(list[1]["userId"], "8");
    EXPECT_EQ(list[1]["schoolId"], "(null)");
}

TEST_F(DataBaseAccountTest, ForgettingAnAccountByIdOrByNameRemovesOnlyThatOne) {
    // Three accounts, so that one removal by id and one by user name leave exactly one to check.
    for (const char* id : {"1", "2", "3"}) {
        DB::insertUsersTableWithDic({{"userId", id}, {"name", "n"}, {"userName", std::string("user") + id},
                                     {"password", "p"}, {"role", "parent"}, {"power", "0"}, {"schoolId", ""}});
    }
    EXPECT_TRUE(DB::deleteUsersTableWith("2"));
    EXPECT_TRUE(DB::deleteUsersTableWithUserName("user3"));
    EXPECT_TRUE(DB::deleteUsersTableWith("404"));  // no match is still a success
    Json list = DB::selectUsersTableData();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["userId"], "1");
}

TEST_F(DataBaseAccountTest, DroppingUserTableThatNeverExistedSucceeds) {
    ASSERT_TRUE(DB::creatSaveVersion());  // the file exists, the table doesn't
    EXPECT_FALSE(tableExists("userTable"));
    EXPECT_TRUE(DB::deleteAllUsers());
    // The drop must not create the table in passing, although most operations on it do. Looking
    // through the catalogue keeps the check itself from creating it.
    EXPECT_FALSE(tableExists("userTable"));
    // The next operation brings it back, empty.
    EXPECT_EQ(DB::selectUsersTableData(), Json::array());
    EXPECT_TRUE(tableExists("userTable"));
}

// ---- Reminder settings ------------------------------------------------------------------------

TEST_F(DataBaseAccountTest, ReminderSettingsReadBackWithoutTheUserId) {
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9"), Json::object());
    DB::insertUserNewsSettingWithDic(defaultSettings(), "9");
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9"), defaultSettings());
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("10"), Json::object());
    // A second row for the same user is refused.
    Json other = defaultSettings();
    other["defaultTime"] = "30";
    DB::insertUserNewsSettingWithDic(other, "9");
    // The user id is the primary key, so "60" from the first row remains and "30" is lost. An
    // existing row is changed through upDataUserNewsSettingWith instead.
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9")["defaultTime"], "60");
}

TEST_F(DataBaseAccountTest, SwitchUpdatePutsHomeworkAndNoticeValuesInTheirOwnColumns) {
    DB::insertUserNewsSettingWithDic(defaultSettings(), "9");
    DB::insertUserNewsSettingWithDic(defaultSettings(), "10");
    // The homework value comes before the notice value in the arguments, while the table has its
    // columns the other way round. The two get different values here, 0 and 1, so a swap would
    // show up in the comparison.
    EXPECT_TRUE(DB::upDataUserNewsSettingWith("9", "1", "0", "1", "0", /*HM*/ "0", /*Noti*/ "1", "0"));
    Json expected = {{"news", "1"},   {"chatNews", "0"}, {"MentionNews", "1"}, {"commenNews", "0"},
                     {"NotiNews", "1"}, {"HMNews", "0"}, {"feedNews", "0"},    {"defaultTime", "60"}};
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9"), expected);
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("10"), defaultSettings());

    // The overload with two arguments sets the default time and nothing else.
    EXPECT_TRUE(DB::upDataUserNewsSettingWith("9", "120"));
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9")["defaultTime"], "120");
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("10")["defaultTime"], "60");

    EXPECT_TRUE(DB::deleteUserNewsSettingDataWith("9"));
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("9"), Json::object());
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("10"), defaultSettings());
}

// ---- Preferences --------------------------------------------------------------------------------

TEST_F(DataBaseAccountTest, VersionIsEmptyOnAFreshInstallAndTheLastStoredOneAfter) {
    EXPECT_EQ(DB::selectSaveVersion(), "");
    DB::insertSaveVersion("3.1.0");
    EXPECT_EQ(DB::selectSaveVersion(), "3.1.0");
    // The insert adds a row without removing the earlier one, so the read must return the most
    // recent row and not the first.
    DB::insertSaveVersion("3.2.0");
    EXPECT_EQ(DB::selectSaveVersion(), "3.2.0");
    EXPECT_TRUE(DB::deleteSaveVersion());
    EXPECT_EQ(DB::selectSaveVersion(), "");
}

TEST_F(DataBaseAccountTest, RecordingMarkSurvivesVersionChangeAndSignOut) {
    EXPECT_FALSE(DB::selectSaveRecordPermission());
    DB::insertSaveRecordPermission("1");
    EXPECT_TRUE(DB::selectSaveRecordPermission());
    // Version change, then sign-out, in the order start-up and sign-out drop their tables.
    for (auto drop : {&DB::deleteSaveUser, &DB::dropMSList, &DB::deleteAllUsers, &DB::deleteDynamicTable,
                      &DB::deleteAllUserNewsSetting, &DB::deleteSaveVersion, &DB::deleteAllUsers,
                      &DB::deleteAllUserNewsSetting, &DB::deleteSaveUser}) {
        // No table but the recording one was filled here, so these drops run on tables that may
        // not exist, and three of them come twice. Each still has to report success, or start-up
        // and sign-out would see errors in ordinary use.
        EXPECT_TRUE(drop());
    }
    // The mark lives in a table of its own that isn't in the list of drops, so it belongs to the
    // device and not to the signed-in user.
    EXPECT_TRUE(DB::selectSaveRecordPermission());
}

TEST_F(DataBaseAccountTest, VisibilityIsEmptyUntilChosenThenUpdatedPerUser) {
    // Empty text means that the user hasn't chosen yet, which differs from the stored choice "0".
    EXPECT_EQ(DB::selectSaveVisibleWith("5"), "");
    DB::insertSaveVisible("2", "5");
    DB::insertSaveVisible("0", "6");
    EXPECT_EQ(DB::selectSaveVisibleWith("5"), "2");
    // The update takes the user first and the value second, the reverse of the insert above. Both
    // are text, so the compiler won't notice a swap.
    EXPECT_TRUE(DB::updateSaveVisibleWith("5", "1"));
    EXPECT_EQ(DB::selectSaveVisibleWith("5"), "1");
    EXPECT_EQ(DB::selectSaveVisibleWith("6"), "0");
    EXPECT_EQ(rawRows("SELECT COUNT(*) FROM SaveVisible")[0][0], "2");
}

// ---- Drops ------------------------------------------------------------------------------------

struct DropCase {
    const char* table;
    void (*fill)();
    bool (*drop)();
    // Asks through an ordinary operation, which also creates the table again when it is missing.
    bool (*isEmpty)();
};

TEST_F(DataBaseAccountTest, EachDropEmptiesItsTableUntilTheNextOperationRecreatesIt) {
    const DropCase cases[] = {
        {"MSGtable", [] { DB::insertMSGtable(Json::array({{{"id", 1}, {"uid", "2"}}}), "1"); }, &DB::dropMSList,
         [] { return DB::selectFirstMSG("1") == std::nullopt; }},
        {"dynamicTable", [] { DB::insertDynamicWithArr(Json::array({{{"id", 1}}}), "1"); },
         &DB::deleteDynamicTable, [] { return DB::selectTheFirst("1") == std::nullopt; }},
        {"userTable", [] { DB::insertUsersTableWithDic({{"userId", "1"}}); }, &DB::deleteAllUsers,
         [] { return DB::selectUsersTableData().empty(); }},
        {"saveUserTable", [] { DB::insertSaveUserTableWithDict(savedUser()); }, &DB::deleteSaveUser,
         [] { return DB::selectSaveUserTableData().empty(); }},
        {"userNewsSettingTable", [] { DB::insertUserNewsSettingWithDic(defaultSettings(), "1"); },
         &DB::deleteAllUserNewsSetting, [] { return DB::selectUserNewsSettingDataWith("1").empty(); }},
        {"SaveVersion", [] { DB::insertSaveVersion("1"); }, &DB::deleteSaveVersion,
         [] { return DB::selectSaveVersion().empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        c.fill();
        // Makes sure that the fill stored something; otherwise the empty result after the drop
        // would prove nothing.
        EXPECT_FALSE(c.isEmpty());
        EXPECT_TRUE(c.drop());
        // This has to come before the next isEmpty call, because that call brings the table back.
        // Swapped, the two lines would make this check fail.
        EXPECT_FALSE(tableExists(c.table));
        EXPECT_TRUE(c.isEmpty());
        EXPECT_TRUE(tableExists(c.table));
    }
}

// ---- Quotes and concurrency -------------------------------------------------------------------

TEST_F(DataBaseAccountTest, QuotesInEveryArgumentAreStoredAsTheyAreAndMatchOnlyTheirRow) {
    // Placed between quotes as it stands, this text would end the string early and the remainder
    // would be run as SQL. It must be stored and matched as plain text.
    const std::string tricky = "o'brien'; DROP TABLE userTable; --";
    const std::string orQuote = "x' OR '1'='1";
    DB::insertUsersTableWithDic({{"userId", tricky}, {"name", "it's"}, {"userName", orQuote},
                                 {"password", "'"}, {"role", "teacher"}, {"power", "0"}, {"schoolId", "1"}});
    DB::insertUsersTableWithDic({{"userId", "plain"}, {"name", "n"}, {"userName", "x"}, {"password", "p"},
                                 {"role", "teacher"}, {"power", "0"}, {"schoolId", "1"}});
    Json list = DB::selectUsersTableData();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["userId"], tricky);
    EXPECT_EQ(list[0]["name"], "it's");
    EXPECT_EQ(list[0]["password"], "'");

    // A user name built to match every row deletes nothing it shouldn't.
    EXPECT_TRUE(DB::deleteUsersTableWithUserName("' OR '1'='1"));
    EXPECT_EQ(DB::selectUsersTableData().size(), 2u);
    // The same characters that matched nothing extra before must match the row that really has
    // this user name.
    EXPECT_TRUE(DB::deleteUsersTableWithUserName(orQuote));
    ASSERT_EQ(DB::selectUsersTableData().size(), 1u);
    EXPECT_TRUE(DB::deleteUsersTableWith(tricky));  // already gone: nothing else changes
    EXPECT_EQ(DB::selectUsersTableData()[0]["userId"], "plain");

    DB::insertUserNewsSettingWithDic(defaultSettings(), tricky);
    DB::insertUserNewsSettingWithDic(defaultSettings(), "plain");
    EXPECT_TRUE(DB::upDataUserNewsSettingWith(tricky, "0", "0", "0", "0", "0", "0", "0"));
    EXPECT_TRUE(DB::upDataUserNewsSettingWith(tricky, "9'0"));
    EXPECT_EQ(DB::selectUserNewsSettingDataWith(tricky)["defaultTime"], "9'0");
    EXPECT_EQ(DB::selectUserNewsSettingDataWith(tricky)["news"], "0");
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("plain"), defaultSettings());
    // No settings row has this id. If the quote took effect, the condition would be true for each
    // row and the settings of "plain" would be gone too.
    EXPECT_TRUE(DB::deleteUserNewsSettingDataWith(orQuote));
    EXPECT_EQ(DB::selectUserNewsSettingDataWith("plain"), defaultSettings());

    DB::insertSaveVisible("1'", tricky);
    DB::insertSaveVisible("2", "plain");
    EXPECT_TRUE(DB::updateSaveVisibleWith(tricky, "3'"));
    EXPECT_EQ(DB::selectSaveVisibleWith(tricky), "3'");
    EXPECT_EQ(DB::selectSaveVisibleWith("plain"), "2");
    EXPECT_EQ(DB::selectSaveVisibleWith(orQuote), "");

    DB::insertSaveVersion("it's 1.0");
    EXPECT_EQ(DB::selectSaveVersion(), "it's 1.0");
}

TEST_F(DataBaseAccountTest, OperationsFromSeveralThreadsAllTakeEffect) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 15;
    // The threads just count their mismatches, and the check is made once they have ended.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread writes ids of its own, such as "2-7", so a wrong value read back
                // can't be blamed on another thread's row.
                std::string uid = std::to_string(t) + "-" + std::to_string(i);
                DB::insertSaveVisible(std::to_string(i), uid);
                if (DB::selectSaveVisibleWith(uid) != std::to_string(i)) ++mismatches;
                DB::insertSaveRecordPermission("1");
                if (!DB::selectSaveRecordPermission()) ++mismatches;
            }
        });
    }
    // The threads use a local counter by reference, so they must end before it goes out of scope,
    // and before the rows are counted.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Four threads with fifteen rows each should leave sixty; fewer would mean that an insert was
    // lost, for example to a busy file.
    EXPECT_EQ(rawRows("SELECT COUNT(*) FROM SaveVisible")[0][0], std::to_string(kThreads * kPerThread));
}

}  // namespace

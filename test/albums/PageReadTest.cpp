// The one page merge every list's store takes a page in with: a reply that is no page leaves
// the list as it was; a page files its rows as records under their ids and sets the list's
// order; and what moved is told as one ListChange (the whole list for a first page or when
// rows came or went, else only the rows whose record changed).

#include "store/PageRead.h"
#include "support/StoreActionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Json = nlohmann::json;
using testing_support::kLateReads;
using testing_support::LateRead;

namespace {

struct Entry {
    std::string id;
    std::string text;
    Json raw;

    // As every record reads a row: a null or missing value is no text.
    static Entry fromJson(const Json& row) { return {textAt(row, "id"), textAt(row, "text"), row}; }
    static std::string textAt(const Json& row, const char* key) {
        return row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
    }
};

class Entries : public RecordList<Entry> {
public:
    explicit Entries(const Rows& rows) : RecordList(rows) {}
    std::vector<std::string>& order() { return ids_; }
};

struct Fixture {
    Entries::Rows rows;
    Entries list{rows};

    PageResult take(const Json& reply, PageRules rules) { return pages::merge(list, list.order(), rows, reply, rules); }
};

const Json kFirst = Json::parse(R"([{"id": "1", "text": "one"}, {"id": "2", "text": "two"}])");

const PageRules kFurther{ListShape{}, pages::Placement::After};

TEST(PageReadTest, APageTellsWhatMovedInTheList) {
    struct Case {
        const char* what;
        Json reply;
        PageRules rules;
        bool taken;
        std::size_t received;
        std::vector<std::string> ids;
        ListChange::Kind kind;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"the same first page again is the whole list", kFirst, PageRules{}, true, 2, {"1", "2"}, ListChange::Kind::All, {}},
        {"rows after the listed ones", Json::parse(R"([{"id": "3", "text": "three"}])"), kFurther, true, 1,
         {"1", "2", "3"}, ListChange::Kind::All, {}},
        {"a listed row with a new value is that row", Json::parse(R"([{"id": "2", "text": "deux"}])"), kFurther, true,
         1, {"1", "2"}, ListChange::Kind::Changed, {1}},
        {"listed rows as they are move nothing", Json::parse(R"([{"id": "1", "text": "one"}])"), kFurther, true, 1,
         {"1", "2"}, ListChange::Kind::None, {}},
        {"a refusal is no page", Json::parse(R"({"success": false})"), PageRules{}, false, 0, {"1", "2"},
         ListChange::Kind::None, {}},
        {"rows without an id are no page", Json::parse(R"([{"text": "lost"}])"), kFurther, false, 0, {"1", "2"},
         ListChange::Kind::None, {}},
        {"an empty first page is the list", Json::array(), PageRules{}, true, 0, {}, ListChange::Kind::All, {}},
        {"a row twice in one page is listed once",
         Json::parse(R"([{"id": "2", "text": "two"}, {"id": "3", "text": "three"}, {"id": "2", "text": "again"}])"),
         PageRules{}, true, 3, {"2", "3"}, ListChange::Kind::All, {}},
        {"an empty page kept by the list's rules", Json::array(), PageRules{ListShape{}, pages::Placement::Renew}, true, 0,
         {"1", "2"}, ListChange::Kind::None, {}},
        {"a first page with rows the list keeps none of", Json::parse(R"([{"id": "3", "text": "three"}])"),
         PageRules{ListShape{}, pages::Placement::Renew}, true, 1, {"3"}, ListChange::Kind::All, {}},
        {"newer rows above the listed ones", Json::parse(R"([{"id": "0", "text": "zero"}, {"id": "2", "text": "two"}])"),
         PageRules{ListShape{}, pages::Placement::Before}, true, 2, {"0", "1", "2"}, ListChange::Kind::All, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture;
        ASSERT_TRUE(fixture.take(kFirst, PageRules{}).taken);
        const PageResult page = fixture.take(c.reply, c.rules);
        EXPECT_EQ(page.taken, c.taken);
        EXPECT_EQ(page.received, c.received);
        EXPECT_EQ(fixture.list.ids(), c.ids);
        EXPECT_EQ(page.change.kind, c.kind);
        EXPECT_EQ(page.change.rows, c.rows);
    }
}

// A footer and a "found N" word count what a page brought: the rows it made of what it
// held, and the rows the list gained by it.
TEST(PageReadTest, APageCountsTheRowsItMadeAndTheRowsTheListGained) {
    struct Case {
        const char* what;
        Json reply;
        PageRules rules;
        std::size_t received;
        std::size_t rows;
        std::size_t added;
    };
    const Case cases[] = {
        {"a new row and a malformed one after the listed rows",
         Json::parse(R"([{"id": "3", "text": "three"}, {"text": "no id"}])"), kFurther, 2, 1, 1},
        {"listed rows only", Json::parse(R"([{"id": "2", "text": "deux"}])"), kFurther, 1, 1, 0},
        {"a shorter first page", Json::parse(R"([{"id": "9", "text": "nine"}])"), PageRules{}, 1, 1, 0},
        {"a longer first page",
         Json::parse(R"([{"id": "7", "text": "seven"}, {"id": "8", "text": "eight"}, {"id": "9", "text": "nine"}])"),
         PageRules{}, 3, 3, 1},
        {"an empty page the list keeps", Json::array(), PageRules{ListShape{}, pages::Placement::Renew}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture;
        const PageResult first = fixture.take(kFirst, PageRules{});
        ASSERT_EQ(first.added, 2u);
        const PageResult page = fixture.take(c.reply, c.rules);
        ASSERT_TRUE(page.taken);
        EXPECT_EQ(page.received, c.received);
        EXPECT_EQ(page.rows, c.rows);
        EXPECT_EQ(page.added, c.added);
    }
}

TEST(PageReadTest, ARowTakenAgainKeepsWhatThePageGivesNoValueFor) {
    Fixture fixture;
    ASSERT_TRUE(fixture.take(Json::parse(R"([{"id": "1", "text": "one", "count": 4}])"), PageRules{}).taken);
    const PageResult page = fixture.take(Json::parse(R"([{"id": "1", "text": null, "count": 5}])"), kFurther);
    ASSERT_TRUE(page.taken);
    EXPECT_EQ(page.change.rows, std::vector<int>{0});
    EXPECT_EQ(fixture.list.at(0).text, "one");
    EXPECT_EQ(fixture.list.at(0).raw.value("count", 0), 5);
}

// A page names a row twice: it is listed once, where it first came, with the later values. A
// row of ids and nulls that names a listed row is no content: the first page again keeps
// that row in its place, as it was.
TEST(PageReadTest, ARowTwiceIsListedOnceAndARowOfIdsAndNullsChangesNothing) {
    for (const auto placement : {pages::Placement::Instead, pages::Placement::After}) {
        Fixture fixture;
        ASSERT_TRUE(fixture.take(kFirst, PageRules{}).taken);
        const Json twice = Json::parse(R"([{"id": "3", "text": "three"}, {"id": "2", "text": "deux"},
                                           {"id": "3", "text": "trois", "count": 1}])");
        ASSERT_TRUE(fixture.take(twice, PageRules{ListShape{}, placement}).taken);
        EXPECT_EQ(fixture.list.ids(), placement == pages::Placement::Instead ? (std::vector<std::string>{"3", "2"})
                                                                              : (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(fixture.list.find("3")->text, "trois");
        EXPECT_EQ(fixture.list.find("2")->text, "deux");
    }
    Fixture fixture;
    ASSERT_TRUE(fixture.take(kFirst, PageRules{}).taken);
    const PageResult page = fixture.take(
        Json::parse(R"([{"id": "3", "text": "three"}, {"id": "1", "text": null}])"), PageRules{});
    ASSERT_TRUE(page.taken);
    EXPECT_EQ(page.rows, 1u);
    EXPECT_EQ(fixture.list.ids(), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(fixture.list.at(1).text, "one");
}

class PageSendTest : public testing_support::StoreActionTest {
protected:
    // Reads a page of `route` into a new list answered as `late` says; what its screen heard.
    std::vector<PageResult> readLate(const Json& reply, const LateRead& late, bool toldAfterSignOut,
                                     std::shared_ptr<Fixture>& fixture) {
        fixture = std::make_shared<Fixture>();
        std::vector<PageResult> told;
        PageAsk ask(routes::classAlbums, {"1001"});
        ask.toldAfterSignOut = toldAfterSignOut;
        readAnsweredLate(routes::classAlbums, reply, late, [&] {
            const auto sent = pages::read<Fixture>(
                fixture, ask,
                [](const std::shared_ptr<Fixture>& held, const Json& page) { return held->take(page, PageRules{}); },
                [&told](const PageResult& page) { told.push_back(page); });
            EXPECT_EQ(sent, pages::Sent::Sent);
        });
        return told;
    }
};

// A screen hears why nothing was taken: a failure on the way, or a reply that came once
// another user signed in, which only a screen waiting for it hears (as overtaken); the list
// stays as it was.
TEST_F(PageSendTest, AReadTellsItsScreenWhyNothingWasTaken) {
    for (const bool toldAfterSignOut : {false, true}) {
        for (const LateRead& late : kLateReads) {
            SCOPED_TRACE(late.name() + (toldAfterSignOut ? ", told after a sign-out" : ""));
            std::shared_ptr<Fixture> fixture;
            const auto told = readLate(kFirst, late, toldAfterSignOut, fixture);
            if (late.anotherSignedIn) {
                EXPECT_TRUE(fixture->list.empty());
                ASSERT_EQ(told.size(), toldAfterSignOut ? 1u : 0u);
                if (told.empty()) continue;
                EXPECT_TRUE(told[0].overtaken);
                EXPECT_FALSE(told[0].taken);
                EXPECT_FALSE(told[0].failed);
                EXPECT_FALSE(told[0].replied());
                continue;
            }
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].taken, !late.fails);
            EXPECT_EQ(told[0].failed, late.fails);
            EXPECT_FALSE(told[0].overtaken);
            EXPECT_FALSE(told[0].noBody);
            EXPECT_EQ(told[0].replied(), !late.fails);
            EXPECT_EQ(fixture->list.size(), late.fails ? 0u : 2u);
        }
    }
}

// A reply without a body is no page, told apart from a failure.
TEST_F(PageSendTest, AReplyWithoutABodyIsToldAsSuch) {
    std::shared_ptr<Fixture> fixture;
    const auto told = readLate(Json(nullptr), kLateReads[0], false, fixture);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].noBody);
    EXPECT_FALSE(told[0].taken);
    EXPECT_FALSE(told[0].failed);
    EXPECT_TRUE(fixture->list.empty());
}

// A record whose type reads a row as a pointer, null for a row it makes no record of.
struct Picky {
    std::string id;
    Json raw;

    static std::shared_ptr<const Picky> fromJson(const Json& row) {
        if (row.value("text", "") == "refused") return nullptr;
        return std::make_shared<const Picky>(Picky{row.value("id", ""), row});
    }
};

// A list that keeps its records itself.
class OwnPickies : public RecordList<Picky> {
public:
    std::vector<std::string>& order() { return ids_; }
    Rows& records() { return ownRecords(); }
};

TEST(PageReadTest, ARowItsRecordRefusesIsNotListedAndAListThatKeepsItsRecordsDropsTheUnlisted) {
    OwnPickies list;
    PageResult page = pages::merge(
        list, list.order(), list.records(),
        Json::parse(R"([{"id": "1", "text": "one"}, {"id": "2", "text": "refused"}, {"id": "3", "text": "three"}])"),
        PageRules{});
    ASSERT_TRUE(page.taken);
    EXPECT_EQ(page.received, 3u);
    EXPECT_EQ(list.ids(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(list.find("2"), nullptr);

    page = pages::merge(list, list.order(), list.records(), Json::parse(R"([{"id": "3", "text": "trois"}])"), PageRules{});
    ASSERT_TRUE(page.taken);
    EXPECT_NE(list.find("1"), nullptr);
    pages::dropUnlisted(list.records(), list.ids());
    EXPECT_EQ(list.ids(), std::vector<std::string>{"3"});
    EXPECT_EQ(list.find("1"), nullptr);
    ASSERT_NE(list.find("3"), nullptr);
    EXPECT_EQ(list.find("3")->raw.value("text", ""), "trois");
}

}  // namespace

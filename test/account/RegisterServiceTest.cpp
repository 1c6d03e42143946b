// The sample service's registration: the account check, registration by role, and the
// new users signing in afterwards, credentials with "/" and "?" included.

#include "support/ServiceFixture.h"
#include "support/RawChangingRequests.h"

#include "account/AccountStore.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/HttpJsonRequestOperation.h"
#include "platform/Values.h"

#include <optional>

using namespace platform;

namespace {

// Two ways to the service: `post` sends a form to a path and hands back the raw reply, while
// `signIn` goes through `AccountStore` like the app. Both run the loop until the answer is in, so
// tests read as plain sequences of calls.
class RegisterServiceTest : public testing_support::ServiceTest {
protected:
    // The service is asked directly, as no screen of the app would.
    testing_support::RawChangingRequests raw;
    // Sends the request the way the app does and answers the reply (nothing on failure).
    std::optional<Json> send(std::optional<UrlRequest> request) {
        if (!request) return std::nullopt;
        bool done = false;
        std::optional<Json> reply;
        auto operation = HttpJsonRequestOperation::JSONRequestOperationWithRequest(
            *request,
            [&](HttpJsonRequestOperation&, const Json& json) {
                reply = json;
                done = true;
            },
            [&](HttpRequestOperation&, const HttpError&) { done = true; });
        operation->start();
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return reply;
    }
    std::optional<Json> post(const std::string& path, const Json& form) {
        // `path` is relative to the service prefix, for example "registerValidate" or
        // "register/parent".
        return send(MVTPublicMethod::requestWithMethod("POST", ServiceAddress::servicePrefix() + path, form));
    }
    // Signs in the one way the app does; what came of it (nothing when it did not go).
    std::optional<SignInOutcome> signIn(const std::string& userName, const std::string& password) {
        std::optional<SignInOutcome> outcome;
        // A false result means the sign-in was not started, so there is no outcome to wait for.
        // Otherwise the callback fills `outcome`, which also serves as the sign that the wait is
        // over.
        if (!AccountStore::signIn(ActionSession::anyone(), userName, password,
                                  [&outcome](const SignInOutcome& told) { outcome = told; }))
            return std::nullopt;
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        return outcome;
    }
};

TEST_F(RegisterServiceTest, TheAccountCheckRefusesTakenAccountsOnly) {
    struct Case {
        Json form;
        int success;
    };
    // Besides the taken name "student", a mobile number of spaces and a form with no account at
    // all are refused. The free name and the free number are accepted.
    const Case cases[] = {
        {{{"username", "student"}}, 0},
        {{{"username", "newone"}}, 1},
        {{{"mobile", "13800138000"}}, 1},
        {{{"mobile", "  "}}, 0},
        {Json::object(), 0},
    };
    for (const Case& c : cases) {
        auto reply = post("registerValidate", c.form);
        ASSERT_TRUE(reply) << c.form.dump();
        EXPECT_EQ(integerValue(valueFor(*reply, "success")), c.success) << c.form.dump();
        if (c.success == 0) {
            // The reason must be one the app does not regard as missing, since the registration
            // screen shows it to the user.
            EXPECT_FALSE(MVTPublicMethod::stringIsClassNull(valueFor(*reply, "message")));
        }
    }
}

TEST_F(RegisterServiceTest, AParentJoinsTheSchoolOfTheChildAndSignsInLater) {
    const Json form{{"mobile", "15912345678"}, {"password", "pa/ss?wd#1"}, {"childCode", "LM2001"},
                    {"name", "李雷爸爸"},      {"email", "li@example.com"}};
    auto reply = post("register/parent", form);
    ASSERT_TRUE(reply);
    // An accepted registration answers with the account itself and no "success" key. A refusal
    // carries "success" 0, so the key's presence tells the two apart.
    EXPECT_FALSE(reply->contains("success"));
    EXPECT_TRUE(AccountStore::signInOf(*reply).accepted()) << reply->dump();
    EXPECT_EQ(textOf(*reply, "role"), "parent");
    // The form names neither school nor class; both come from the child found by the code
    // "LM2001".
    EXPECT_EQ(textOf(*reply, "schoolId"), "1");
    EXPECT_EQ(textOf(*reply, "classIds"), "11");
    EXPECT_FALSE(reply->contains("password"));

    // The new account signs in, the password's "/", "?" and "#" going as one path segment.
    auto again = signIn("15912345678", "pa/ss?wd#1");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->accepted()) << again->message;
    EXPECT_EQ(textOf(again->account, "userId"), textOf(*reply, "userId"));
    auto request = service_->requests().back();
    // Two arguments, not three, show that the "/" in the password did not split it into another
    // path segment.
    EXPECT_EQ(request.arguments, (std::vector<std::string>{"15912345678", "pa/ss?wd#1"}));
    EXPECT_EQ(request.queryValue("noSchoolLogin"), "true");
    // This is the real password cut off at the "?". If it were accepted, the service would be
    // comparing only what stands before a query mark.
    auto wrong = signIn("15912345678", "pa/ss");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->kind, SignInOutcome::Kind::Refused);

    // Taken now, for the check and for a second registration.
    EXPECT_EQ(integerValue(valueFor(*post("registerValidate", {{"mobile", "15912345678"}}), "success")), 0);
    EXPECT_EQ(integerValue(valueFor(*post("register/parent", form), "success")), 0);
}

TEST_F(RegisterServiceTest, RegistrationsByRole) {
    struct Case {
        const char* role;
        Json form;
        const char* outcome;  // "account", "approve" or "refused"
        const char* schoolId;
    };
    // A parent needs a known child code, but the child behind "ZX2002" has no school to pass on. A
    // taken username, an empty name, the unknown school "99" and the unknown role "director" are
    // refused, and a teacher of school "1" gets a reply marked for approval instead of an account.
    // Each form has its own account, so no case is refused because of an earlier one.
    const Case cases[] = {
        {"parent", {{"mobile", "15900000001"}, {"password", "secret1"}, {"childCode", "NOPE"}, {"name", "家长"}},
         "refused", ""},
        {"parent", {{"mobile", "15900000002"}, {"password", "secret1"}, {"childCode", "ZX2002"}, {"name", "家长"}},
         "account", ""},
        {"student", {{"username", "hanmeimei"}, {"password", "secret1"}, {"name", "韩梅梅"}}, "account", ""},
        {"student", {{"username", "teacher"}, {"password", "secret1"}, {"name", "重名"}}, "refused", ""},
        {"student", {{"username", "lucy"}, {"password", "secret1"}, {"name", ""}}, "refused", ""},
        {"teacher",
         {{"mobile", "13900000001"}, {"password", "secret1"}, {"schoolId", "1"}, {"name", "赵老师"}, {"email", "z@x.cn"}},
         "approve", ""},
        {"teacher",
         {{"mobile", "13900000002"}, {"password", "secret1"}, {"schoolId", "99"}, {"name", "钱老师"}, {"email", "q@x.cn"}},
         "refused", ""},
        {"director", {{"mobile", "13900000003"}, {"password", "secret1"}, {"name", "孙"}}, "refused", ""},
    };
    for (const Case& c : cases) {
        auto reply = post(std::string("register/") + c.role, c.form);
        ASSERT_TRUE(reply) << c.role;
        const std::string outcome = c.outcome;
        if (outcome == "account") {
            EXPECT_TRUE(AccountStore::signInOf(*reply).accepted()) << reply->dump();
            EXPECT_EQ(textOf(*reply, "schoolId"), c.schoolId);
        } else if (outcome == "approve") {
            EXPECT_EQ(textOf(*reply, "approve"), "1");
        } else {
            // Any outcome other than the two above is checked as a refusal, so a mistyped word in
            // the table would be tested as "refused".
            EXPECT_EQ(textOf(*reply, "success"), "0") << reply->dump();
            EXPECT_FALSE(MVTPublicMethod::stringIsClassNull(valueFor(*reply, "message")));
        }
    }
}

}  // namespace

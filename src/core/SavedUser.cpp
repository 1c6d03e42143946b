/*
 * Two separate jobs on stored accounts: one writes the shared MVTAccount record over the
 * saved-user row, the other reads a remembered account's row into a RememberedAccount. Their keys
 * differ and must not be mixed. The saved row holds the password under "userPassword", the
 * remembered row under "password".
 */
#include "core/SavedUser.h"

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Values.h"

using platform::textOfOptional;

void rewriteSavedUserFromAccount() {
    MVTAccount& account = MVTAccount::sharedInstance();
    // The delete has to come first; after the insert it would take away the row just written.
    MVTtirraDataBase::deleteSaveUser();
    // The keys do not all match the record's method names: hideAppString() is stored under
    // "hideString". ecampus() is tested as a flag and stored as the text "1" or "0".
    MVTtirraDataBase::insertSaveUserTableWithDict({{"userName", textOfOptional(account.userName())},
                                                   {"userPassword", textOfOptional(account.password())},
                                                   {"name", textOfOptional(account.name())},
                                                   {"userId", textOfOptional(account.userId())},
                                                   {"role", textOfOptional(account.role())},
                                                   {"status", textOfOptional(account.status())},
                                                   {"power", textOfOptional(account.power())},
                                                   {"schoolId", textOfOptional(account.schoolId())},
                                                   {"classId", textOfOptional(account.classId())},
                                                   {"ecampus", account.ecampus() ? "1" : "0"},
                                                   {"vfsUrl", textOfOptional(account.vfsUrl())},
                                                   {"hideString", textOfOptional(account.hideAppString())},
                                                   {"hideSquare", textOfOptional(account.hideSquare())},
                                                   {"userLvl", textOfOptional(account.userLvl())},
                                                   {"userIntegral", textOfOptional(account.userIntegral())},
                                                   {"userIntegralGet", textOfOptional(account.userIntegralGet())}});
}

RememberedAccount RememberedAccount::fromJson(const platform::Json& row) {
    RememberedAccount account;
    account.raw = row;
    account.person = Person::fromJson(row);
    // A key the row lacks is no text; the stored texts stand as they are.
    auto text = [&row](const char* key) { return row.is_object() && row.contains(key) ? platform::textOf(row, key) : ""; };
    // A row holding only "userName" gives that name and an empty password; a row that is not an
    // object gives two empty texts.
    account.userName = text("userName");
    account.password = text("password");
    return account;
}

#include "core/Notice.h"

using namespace platform;

NoticeReceiver NoticeReceiver::fromJson(const Json& row) {
    NoticeReceiver receiver;
    receiver.raw = row;
    if (!row.is_object()) return receiver;
    receiver.person = Person::fromJson(row);
    receiver.dateline = textOf(row, "dateline");
    receiver.reminded = textOf(row, "smsType");
    return receiver;
}

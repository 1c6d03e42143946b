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

CourseEvent CourseEvent::fromJson(const Json& row) {
    CourseEvent event;
    event.raw = row;
    if (!row.is_object()) return event;
    event.id = textOf(row, "id");
    event.type = textOf(row, "type");
    event.author = visibleTextOf(row, "name");
    event.title = visibleTextOf(row, "title");
    event.read = boolValue(valueFor(row, "readed"));
    if (row.contains("star")) event.star = integerValue(textOf(row, "star")) == 1;
    return event;
}

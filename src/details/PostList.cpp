/*
 * Gives items their keys in the store, finds them in a list, and turns one store change into the
 * rows a given list has to redraw.
 */
#include "details/PostList.h"

#include "parts/PostRecord.h"

#include <algorithm>

using namespace platform;

std::string commentsModule(const std::string& module, const std::string& itemId) {
    return "comments of " + module + " " + itemId;
}

// ---- Lists -------------------------------------------------------------------------------

std::string recordKey(const PostKey& key) {
    // The separator keeps module and id apart: "a" with "bc" and "ab" with "c" get different keys.
    // The suffix files a reaction apart from the item it names.
    return key.module + '\x1f' + key.id + (key.reaction ? "\x1fr" : "");
}

const Post& PostList::noRecord() const {
    static const Post none = Post::fromJson(Json::object());
    return none;
}

int PostList::rowOf(const std::string& id) const {
    if (id.empty()) return -1;
    // The whole list is searched for the exact text first, so an exact match further down wins
    // over an earlier row equal only as a number.
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i].id == id) return int(i);
    // Ids that read as the same number ("12" and 12 as the service may send them).
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (post::hasId(Json{{"id", ids_[i].id}}, id)) return int(i);
    return -1;
}

bool PostChange::isPost(const std::string& id) const {
    return std::any_of(items.begin(), items.end(), [&](const PostKey& key) { return key.isPost(id); });
}

bool PostChange::names(const PostKey& key) const { return std::find(items.begin(), items.end(), key) != items.end(); }

ListChange PostChange::in(const PostList& list) const {
    // Lists are matched by address, and before any rows are collected: once rows came or went,
    // single row numbers cannot describe the change.
    if (std::find(reshaped_.begin(), reshaped_.end(), &list) != reshaped_.end()) return ListChange::all();
    std::vector<int> rows;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (names(list.idAt(i))) rows.push_back(int(i));
    return ListChange::changed(std::move(rows));
}

#include "shell/PagedList.h"

#include <unordered_map>

using namespace platform;

void PagedList::restartLoads() {
    ++generation_;
    currentPage_ = 1;
}

PagedList::Footer PagedList::footerAfterPage(std::size_t pageRows, bool listEmpty) const {
    if (pageRows >= std::size_t(pageSize_)) return {texts_.more, true};
    return {listEmpty ? texts_.empty : texts_.allLoaded, false};
}

void PagedList::mergeById(Json& rows, const Json& page, const std::string& idKey) {
    if (!rows.is_array()) rows = Json::array();
    std::unordered_map<std::string, std::size_t> listed;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const Json& id = valueFor(rows[i], idKey); !id.is_discarded() && !id.is_null()) listed.emplace(textOf(id), i);
    for (const auto& record : page) {
        if (!record.is_object()) {
            rows.push_back(Json::object());
            continue;
        }
        const Json& id = valueFor(record, idKey);
        if (!id.is_discarded() && !id.is_null()) {
            auto [at, added] = listed.emplace(textOf(id), rows.size());
            if (!added) {
                rows[at->second] = record;
                continue;
            }
        }
        rows.push_back(record);
    }
}

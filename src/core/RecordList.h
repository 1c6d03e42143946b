#pragma once

// An ordered list of a store's records, held by the screen that shows it: the ids in order,
// each row drawn from the store's record as it is now. A store makes the lists of its kind
// of record (a subclass that befriends it), sets their ids and keeps the records.

#include "platform/Values.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

template <class Record>
class RecordList {
public:
    using Rows = std::unordered_map<std::string, std::shared_ptr<const Record>>;

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::vector<std::string>& ids() const { return ids_; }
    // The id of a row; empty past the end.
    const std::string& idAt(std::size_t row) const {
        static const std::string none;
        return row < ids_.size() ? ids_[row] : none;
    }
    // The record of a row, as the store holds it now; an empty record past the end.
    const Record& at(std::size_t row) const {
        static const Record none;
        if (row >= ids_.size()) return none;
        const auto found = rows_->find(ids_[row]);
        return found == rows_->end() ? none : *found->second;
    }
    // The first row of the item; -1 when the list does not hold it.
    int rowOf(const std::string& id) const {
        const auto at = std::find(ids_.begin(), ids_.end(), id);
        return at == ids_.end() ? -1 : static_cast<int>(at - ids_.begin());
    }
    // The rows as they came, with what changed since (tests and the benchmark read them so).
    platform::Json rows() const {
        platform::Json rows = platform::Json::array();
        for (std::size_t row = 0; row < ids_.size(); ++row) rows.push_back(at(row).raw);
        return rows;
    }

protected:
    // A store makes its lists (the subclass befriends it) and sets their ids.
    explicit RecordList(const Rows& rows) : rows_(&rows) {}
    std::vector<std::string> ids_;

private:
    const Rows* rows_;
};


#pragma once

// An ordered list of a store's records, the one interface every screen reads its rows from:
// the ids in order, each row drawn from the record as the store holds it now. A store makes
// the lists of its kind of record (a subclass that befriends it, or the store's own friend),
// sets their ids and keeps the records; a list of a few rows read whole may keep its records
// itself. What changed in a list reaches its screen as one ListChange.

#include "platform/Values.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

// What changed in a list, as its screen redraws it: some rows, or the whole list (rows came,
// went or moved).
struct ListChange {
    enum class Kind {
        None,     // nothing the list shows
        Changed,  // the rows `rows` show a changed record
        All,      // the list is drawn again whole
    };
    Kind kind = Kind::None;
    std::vector<int> rows;

    static ListChange all() { return {Kind::All, {}}; }
    static ListChange changed(std::vector<int> rows) {
        return rows.empty() ? ListChange{} : ListChange{Kind::Changed, std::move(rows)};
    }
    bool any() const { return kind != Kind::None; }
    bool whole() const { return kind == Kind::All; }
};

// Walks a list by position, answering each row's record as the list's `at` does.
template <class List, class Record>
class RowIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = const Record*;
    using reference = const Record&;

    RowIterator() = default;
    RowIterator(const List* list, std::size_t row) : list_(list), row_(row) {}
    reference operator*() const { return list_->at(row_); }
    pointer operator->() const { return &list_->at(row_); }
    RowIterator& operator++() {
        ++row_;
        return *this;
    }
    RowIterator operator++(int) {
        auto before = *this;
        ++row_;
        return before;
    }
    bool operator==(const RowIterator& other) const { return list_ == other.list_ && row_ == other.row_; }

private:
    const List* list_ = nullptr;
    std::size_t row_ = 0;
};

// The text a store files a record under: the id itself, or what a composite id says
// (declared beside that id's type, found by argument lookup).
inline const std::string& recordKey(const std::string& id) { return id; }

template <class Record, class Id = std::string>
class RecordList {
public:
    using Rows = std::unordered_map<std::string, std::shared_ptr<const Record>>;
    using Iterator = RowIterator<RecordList, Record>;

    virtual ~RecordList() = default;

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::vector<Id>& ids() const { return ids_; }
    // The id of a row; an empty id past the end.
    const Id& idAt(std::size_t row) const {
        static const Id none{};
        return row < ids_.size() ? ids_[row] : none;
    }
    // The record of a row, as the store holds it now; null past the end or when none is held.
    std::shared_ptr<const Record> recordAt(std::size_t row) const {
        return row < ids_.size() ? recordOfRow(row) : nullptr;
    }
    // The record of that id; null when none is held.
    std::shared_ptr<const Record> find(const Id& id) const { return recordOf(id); }
    // The record of a row; an empty record past the end.
    const Record& at(std::size_t row) const {
        auto record = recordAt(row);
        // The store holds every record a live list names, for as long as the list does.
        return record ? *record : noRecord();
    }
    // The first row of the item; -1 when the list does not hold it.
    int rowOf(const Id& id) const {
        const auto at = std::find(ids_.begin(), ids_.end(), id);
        return at == ids_.end() ? -1 : static_cast<int>(at - ids_.begin());
    }
    bool contains(const Id& id) const { return rowOf(id) >= 0; }
    // The rows as they came, in order (what a cache keeps, and what a page merges with).
    platform::Json rows() const {
        platform::Json rows = platform::Json::array();
        for (std::size_t row = 0; row < ids_.size(); ++row)
            if (auto record = recordAt(row)) rows.push_back(jsonOf(*record));
        return rows;
    }

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, ids_.size()}; }

protected:
    // A list over records the store keeps in `rows` (which outlives the list).
    explicit RecordList(const Rows& rows) : rows_(&rows) {}
    // A list that keeps its records itself.
    RecordList() = default;
    RecordList(const RecordList&) = default;
    RecordList(RecordList&&) = default;
    RecordList& operator=(const RecordList&) = default;
    RecordList& operator=(RecordList&&) = default;

    // A list whose records are found otherwise than in one table says how: by a row of the
    // list (within its size), or by an id.
    virtual std::shared_ptr<const Record> recordOfRow(std::size_t row) const { return recordOf(ids_[row]); }
    virtual std::shared_ptr<const Record> recordOf(const Id& id) const {
        if constexpr (requires { recordKey(id); }) {
            const Rows& rows = rows_ ? *rows_ : own_;
            const auto found = rows.find(recordKey(id));
            return found == rows.end() ? nullptr : found->second;
        } else {
            return nullptr;
        }
    }

    // A list that keeps its records: the record of each row that names one, after the rows,
    // the first of an id kept; a record put in place of the one held (listed once); a row
    // taken out.
    void read(const platform::Json& rows) {
        if (!rows.is_array()) return;
        for (const auto& row : rows) {
            auto record = Record::fromJson(row);
            if (!record || own_.count(record->id)) continue;
            ids_.push_back(record->id);
            own_.emplace(record->id, std::move(record));
        }
    }
    void put(std::shared_ptr<const Record> record) {
        if (!own_.count(record->id)) ids_.push_back(record->id);
        own_[record->id] = std::move(record);
    }
    void remove(const Id& id) {
        own_.erase(recordKey(id));
        ids_.erase(std::remove(ids_.begin(), ids_.end(), id), ids_.end());
    }
    // The records such a list keeps, for a store that files a page of them itself.
    Rows& ownRecords() { return own_; }

    // The record of a row past the end.
    virtual const Record& noRecord() const {
        static const Record none{};
        return none;
    }

    std::vector<Id> ids_;

private:
    static const platform::Json& jsonOf(const Record& record) {
        if constexpr (requires { record.raw; })
            return record.raw;
        else
            return record.json;
    }

    Rows own_;
    const Rows* rows_ = nullptr;
};

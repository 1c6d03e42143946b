/*
 * Keeps a chat's rows and makes their message records only when asked for. rows_, records_ and
 * ids_ run in parallel: one index means the same message in each. A record comes from its own
 * slot, then from the shared cache, and else is built from the row, which the reader completes
 * first if need be. Erasing, prepending and sorting therefore change rows_ and records_ alike and
 * end with relist().
 */
#include "chat/ChatMessages.h"

#include <algorithm>
#include <numeric>

// records_ takes its size from rows_, as the argument is already moved from; rows_ must stay
// declared before records_ in the class.
ChatMessages::ChatMessages(std::vector<MVTMessageRow> rows, std::shared_ptr<ChatRecordCache> cache, RowReader reader)
    : rows_(std::move(rows)), records_(rows_.size()), cache_(std::move(cache)), reader_(std::move(reader)) {
    relist();
}

void ChatMessages::relist() {
    ids_.clear();
    ids_.reserve(rows_.size());
    for (const auto& row : rows_) ids_.push_back(row.nid);
}

namespace {

// Rows completed on each side of the one asked for: a screenful and more in one read.
constexpr std::size_t kChatCompletedAround = 16;

// The record was made from the row as it is now (a row confirmed or failed since keeps its
// number with other keys).
bool madeFrom(const ChatMessage& record, const MVTMessageRow& row) {
    return record.id == std::to_string(row.msgid) && record.sendTime == row.sendTime &&
           record.sendStateNumber() == row.issuccess;
}

}  // namespace

std::shared_ptr<const ChatMessage> ChatMessages::recordOfRow(std::size_t index) const {
    auto& record = records_[index];
    if (record) return record;
    const MVTMessageRow& row = rows_[index];
    if (cache_)
        if (auto found = cache_->find(row.nid); found != cache_->end() && madeFrom(*found->second, row))
            return record = found->second;
    // The reader gets pointers into rows_, so the record is built after it, from the row as
    // completed. A cached record that no longer matches its row is replaced below.
    if (!row.complete && reader_) completeAround(index);
    record = std::make_shared<const ChatMessage>(ChatMessage::fromJson(rows_[index].record()));
    if (cache_) (*cache_)[row.nid] = record;
    return record;
}

std::shared_ptr<const ChatMessage> ChatMessages::recordOf(const std::int64_t& rowId) const {
    const int index = rowOf(rowId);
    return index < 0 ? nullptr : recordOfRow(static_cast<std::size_t>(index));
}
void ChatMessages::completeAround(std::size_t index) const {
    // The index is unsigned, so it is compared before subtracting. With 30 rows, index 5 covers 0
    // to 21 and index 20 covers 4 to 29.
    std::size_t first = index > kChatCompletedAround ? index - kChatCompletedAround : 0;
    std::size_t end = std::min(rows_.size(), index + kChatCompletedAround + 1);
    std::vector<MVTMessageRow*> pending;
    for (std::size_t i = first; i < end; ++i)
        if (!rows_[i].complete) pending.push_back(&rows_[i]);
    // These pointers hold only until rows_ is next changed in size or order, so the reader must
    // not keep them.
    if (!pending.empty()) reader_(pending);
}

void ChatMessages::erase(std::size_t index) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    relist();
}

void ChatMessages::prepend(std::vector<MVTMessageRow> older) {
    const auto count = static_cast<std::size_t>(older.size());
    rows_.insert(rows_.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
    // Empty slots keep the records already made beside their rows: after ten older rows, the
    // former first row and its record are both at index 10.
    records_.insert(records_.begin(), count, nullptr);
    relist();
}

void ChatMessages::sortBySendTime() {
    auto earlier = [](const MVTMessageRow& a, const MVTMessageRow& b) { return a.sendTime < b.sendTime; };
    if (std::is_sorted(rows_.begin(), rows_.end(), earlier)) return;
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indexes are sorted rather than rows, so that one order can be applied to rows and records
    // alike. Equal times keep their order: times 5, 3, 5 give 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return rows_[a].sendTime < rows_[b].sendTime; });
    std::vector<MVTMessageRow> rows;
    std::vector<std::shared_ptr<const ChatMessage>> records;
    rows.reserve(order.size());
    records.reserve(order.size());
    for (std::size_t index : order) {
        rows.push_back(std::move(rows_[index]));
        records.push_back(std::move(records_[index]));
    }
    rows_ = std::move(rows);
    records_ = std::move(records);
    relist();
}

#pragma once

// The messages of a conversation as the store lists them, oldest first: the cached rows as
// listed from the message table, each one's record made the first time it is asked for. A
// conversation of thousands of messages opens in the time of listing the keys of its rows;
// the texts are read (a block of rows around the one asked for at a time) and the records
// made only for the rows shown and those the logic reads.

#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/RecordList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Records made from stored rows, by their row number: shared by the lists of one user, so
// that a message shown in two places is one record.
using ChatRecordCache = std::unordered_map<std::int64_t, std::shared_ptr<const ChatMessage>>;

// A row is named by its number in the message table.
class ChatMessages : public RecordList<ChatMessage, std::int64_t> {
public:
    // Reads the rest of rows that were listed with their keys only (the store's read of the
    // message table); without one such rows keep what they were listed with.
    using RowReader = std::function<void(const std::vector<MVTMessageRow*>& rows)>;

    ChatMessages() = default;
    explicit ChatMessages(std::vector<MVTMessageRow> rows, std::shared_ptr<ChatRecordCache> cache = nullptr,
                          RowReader reader = nullptr);

    // The first and last rows' records; the list is not empty.
    const ChatMessage& front() const { return at(0); }
    const ChatMessage& back() const { return at(size() - 1); }
    // The stored row's keys (row number, message id, status, success mark, send time), read
    // without making the record; its other fields may not be read yet.
    const MVTMessageRow& row(std::size_t index) const { return rows_[index]; }

    void erase(std::size_t index);
    // Puts rows that come before the first one in front of it, in their order.
    void prepend(std::vector<MVTMessageRow> older);
    // Orders the messages by the text of their send time, keeping the order of equal ones.
    void sortBySendTime();

protected:
    // The record of a message, made from its stored row the first time it is asked for (its
    // `raw` is the row's dictionary, as the message table lists it).
    std::shared_ptr<const ChatMessage> recordOfRow(std::size_t index) const override;
    std::shared_ptr<const ChatMessage> recordOf(const std::int64_t& rowId) const override;

private:
    // Reads the rest of the rows near `index` that were listed with their keys only.
    void completeAround(std::size_t index) const;
    // The ids follow the rows.
    void relist();

    mutable std::vector<MVTMessageRow> rows_;
    // The records made so far, by position; null until a message is first asked for.
    mutable std::vector<std::shared_ptr<const ChatMessage>> records_;
    std::shared_ptr<ChatRecordCache> cache_;
    RowReader reader_;
};

// The singly linked record lists hung on a camera record (stream buffers, event buffers,
// event requests) share these operations; each list keeps its first record and its count.
#pragma once

#include <cstdint>
#include <cstdlib>

constexpr int32_t kMaxRecordListCount = 65535;

// Appends a zeroed record (malloc'ed) at the tail; null when the list is full or memory runs out.
template <class Record>
Record* RecordList_Add(Record*& first, int32_t& count)
{
    if (count >= kMaxRecordListCount)
        return nullptr;
    auto* record = static_cast<Record*>(calloc(1, sizeof(Record)));
    if (record == nullptr)
        return nullptr;
    Record** tail = &first;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = record;
    ++count;
    return record;
}

// First record for which match(record) holds, or null.
template <class Record, class Match>
Record* RecordList_Find(Record* first, Match match)
{
    for (Record* record = first; record != nullptr; record = record->pNext) {
        if (match(record))
            return record;
    }
    return nullptr;
}

// Unlinks the first matching record and hands it to release; 1 when found, else 0.
template <class Record, class Match, class Release>
int32_t RecordList_Delete(Record*& first, int32_t& count, Match match, Release release)
{
    for (Record** link = &first; *link != nullptr; link = &(*link)->pNext) {
        if (match(*link)) {
            Record* found = *link;
            *link = found->pNext;
            if (count > 0)
                --count;
            release(found);
            return 1;
        }
    }
    return 0;
}

template <class Record, class Release>
void RecordList_AllDelete(Record*& first, int32_t& count, Release release)
{
    Record* record = first;
    first = nullptr;
    count = 0;
    while (record != nullptr) {
        Record* next = record->pNext;
        release(record);
        record = next;
    }
}

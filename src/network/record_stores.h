// Record stores over a direct-access work file and in memory.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "network/work_records.h"
#include "records/direct_file.h"

namespace talm {

template <class Record>
class DirectRecordFile : public RecordStore<Record> {
public:
    explicit DirectRecordFile(std::string path) : file_(std::move(path), Record::kLength) {}
    void write(int n, const Record& record) override { file_.write(n, record.pack()); }
    Record read(int n) override { return Record::unpack(file_.read(n)); }  // from memory
    void close(bool keep) { file_.close(keep); }
    DirectFile& file() { return file_; }

private:
    DirectFile file_;
};

template <class Record>
class MemoryRecordStore : public RecordStore<Record> {
public:
    void write(int n, const Record& record) override { records_[n] = record; }
    Record read(int n) override {
        auto it = records_.find(n);
        if (it == records_.end()) throw std::out_of_range("no record " + std::to_string(n));
        return it->second;
    }
    bool has(int n) const { return records_.count(n) != 0; }
    std::size_t size() const { return records_.size(); }

private:
    std::map<int, Record> records_;
};

}  // namespace talm

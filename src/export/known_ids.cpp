#include "export/known_ids.h"

#include "export/csv.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace lanyi {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kIdTitle = "ID";

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

}  // namespace

std::vector<CsvFields> read_csv_records(std::string_view text) {
    std::vector<CsvFields> records;
    CsvFields record;
    std::string field;
    bool quoted = false, in_record = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"') field += text[i++];
            else quoted = false;
            continue;
        }
        in_record = true;
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            in_record = false;
        } else {
            field += c;
        }
    }
    if (in_record) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

std::string unguarded_cell(std::string_view cell) {
    if (cell.size() > 1 && cell.front() == '\'' && csv_cell_runs_as_formula(cell.substr(1))) cell.remove_prefix(1);
    return std::string(cell);
}

bool read_known_ids(const std::string& path, std::unordered_set<std::string>& ids, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    std::string_view view = text;
    if (view.substr(0, kUtf8Mark.size()) == kUtf8Mark) view.remove_prefix(kUtf8Mark.size());
    const std::vector<CsvFields> records = read_csv_records(view);
    std::size_t column = 0;
    bool found = false;
    if (!records.empty()) {
        for (; column < records.front().size(); ++column) {
            if (trimmed(records.front()[column]) == kIdTitle) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        error = path + " has no ID column";
        return false;
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (column >= records[r].size()) continue;
        const std::string id = unguarded_cell(trimmed(records[r][column]));
        if (!trimmed(id).empty()) ids.insert(id);
    }
    return true;
}

}  // namespace lanyi

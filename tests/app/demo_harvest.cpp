/*
 * Helpers for the end-to-end tests: they run a headless harvest against a loopback demo site and
 * compare its export with what the demo data predicts. headless_command builds the run, and
 * run_and_read runs it in-process while capturing stdout. read_export then reads the GBK CSV back
 * as UTF-8 rows, checks the header and drops it. predicted_rows builds the expected id-keyed map,
 * and rows_by_id reshapes an export into that same form, so the two compare with one equality.
 * summary pulls the numeric figures out of the run's stdout.
 */
#include "demo_harvest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "app/cli/headless_run.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi::testing_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::random_device rd;
    // The folder name takes a random_device number, so tests running side by side get separate
    // folders; create_directories throws if the folder cannot be made.
    path_ = fs::temp_directory_path() / ("lanyi-test-" + std::to_string(rd()));
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing, and a folder that cannot be
    // removed is left behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

CommandLine headless_command(const DemoSite& site, const std::string& keyword, const std::string& region,
                             const std::string& out) {
    CommandLine cmd;
    cmd.mode = RunMode::Headless;
    cmd.keyword = keyword;
    cmd.region = region;
    cmd.out = out;
    // Points the harvest's proxy at the demo site's port on loopback.
    cmd.proxy = "127.0.0.1:" + std::to_string(site.port());
    return cmd;
}

namespace {

// A small CSV reader: quoted cells with doubled quotes, CR LF line ends.
std::vector<CsvRow> parse_csv(const std::string& text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one literal quote and skips the second, and a
            // lone quote ends quoting; for example "a""b" gives a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
            else if (c == '"') quoted = false;
            else cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // A last row without CR LF is not added to the rows and fails this expectation.
    EXPECT_TRUE(cell.empty() && row.empty()) << "the file does not end with CR LF";
    return rows;
}

}  // namespace

bool read_csv_file(const std::string& path, std::vector<CsvRow>& rows) {
    // Binary mode keeps CR LF intact for the parser, which sees the text only after the GBK bytes
    // are converted to UTF-8.
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    rows = parse_csv(gbk_to_utf8(GbkText(bytes)));
    return true;
}

bool read_export(const std::string& path, std::vector<CsvRow>& data_rows) {
    std::vector<CsvRow> rows;
    if (!read_csv_file(path, rows)) return false;
    EXPECT_FALSE(rows.empty());
    // An empty file fails the expectation above but still returns true, since the file exists;
    // data_rows is left untouched.
    if (rows.empty()) return true;
    EXPECT_EQ(rows.front(),
              (CsvRow{"序", "ID", "公司名", "联系人", "手机", "电话", "传真", "邮箱", "QQ", "地址"}));
    // The data rows keep their row number cell; only the header row is dropped.
    data_rows.assign(rows.begin() + 1, rows.end());
    return true;
}

HeadlessOutcome run_and_read(const CommandLine& cmd) {
    HeadlessOutcome outcome;
    std::ostringstream out;
    outcome.status = run_headless(cmd, out, nullptr);
    outcome.out = out.str();
    // file_written is false when the run left no file at cmd.out, and csv then stays empty.
    outcome.file_written = read_export(cmd.out, outcome.csv);
    return outcome;
}

// The command line that asks the program for this headless harvest.
std::vector<std::string> headless_args(const CommandLine& cmd) {
    std::vector<std::string> args = {"--headless", "--keyword", cmd.keyword, "--region", cmd.region,
                                     "--out",      cmd.out};
    // Pointers to the optional fields let one loop emit a flag and its value only for the fields
    // that are set.
    const std::pair<const char*, const std::optional<std::string>*> optional[] = {
        {"--threads", &cmd.threads}, {"--timeout", &cmd.timeout},
        {"--search-host", &cmd.search_host}, {"--shop-suffix", &cmd.shop_suffix}};
    for (const auto& [name, value] : optional)
        if (*value) args.insert(args.end(), {name, **value});
    if (!cmd.filter.empty()) args.insert(args.end(), {"--filter", cmd.filter});
    if (!cmd.proxy.empty()) args.insert(args.end(), {"--proxy", cmd.proxy});
    std::string required;
    const std::pair<bool, const char*> fields[] = {
        {cmd.required.contact, "contact"}, {cmd.required.mobile, "mobile"}, {cmd.required.telephone, "telephone"},
        {cmd.required.fax, "fax"},         {cmd.required.email, "email"},   {cmd.required.qq, "qq"},
        {cmd.required.address, "address"}};
    for (const auto& [on, name] : fields)
        if (on) required += (required.empty() ? "" : ",") + std::string(name);
    if (!required.empty()) args.insert(args.end(), {"--require", required});
    // Flags are added only to turn these options off, so their default of on adds nothing.
    if (!cmd.swap_numbers) args.push_back("--no-swap");
    if (!cmd.strong_mobile) args.push_back("--no-strong-mobile");
    return args;
}

std::map<std::string, CsvRow> predicted_rows(const DemoDirectory& directory, const std::string& keyword,
                                             const std::string& region, const std::string& filter,
                                             const RequiredFields& required) {
    const GbkText filter_gbk = utf8_to_gbk(filter);
    std::map<std::string, CsvRow> rows;
    for (const DemoCompany& c : directory.companies(utf8_to_gbk(keyword), utf8_to_gbk(region))) {
        // A company whose name contains a non-blank filter word is skipped; a blank filter keeps
        // every company.
        if (!gbk_is_blank(filter_gbk) && gbk_find(c.name, filter_gbk) != -1) continue;
        const DemoContacts& s = c.stored;
        const std::pair<bool, const GbkText*> tests[] = {
            {required.contact, &s.contact}, {required.mobile, &s.mobile}, {required.telephone, &s.telephone},
            {required.fax, &s.fax},         {required.email, &s.email},   {required.qq, &s.qq},
            {required.address, &s.address},
        };
        bool rejected = false;
        // A company is rejected as soon as any required field is empty.
        for (const auto& [on, field] : tests) rejected = rejected || (on && field->empty());
        if (rejected) continue;
        // Rows are keyed by UTF-8 id, so a company found twice keeps only its last row.
        rows[gbk_to_utf8(c.id)] = expected_row(c, s);
    }
    return rows;
}

CsvRow expected_row(const DemoCompany& company, const DemoContacts& s) {
    // Nine cells, matching the export header without its 序 column.
    return {gbk_to_utf8(company.id), gbk_to_utf8(company.name), gbk_to_utf8(s.contact),
            gbk_to_utf8(s.mobile),   gbk_to_utf8(s.telephone),  gbk_to_utf8(s.fax),
            gbk_to_utf8(s.email),    gbk_to_utf8(s.qq),         gbk_to_utf8(s.address)};
}

std::map<std::string, CsvRow> rows_by_id(const std::vector<CsvRow>& rows) {
    std::map<std::string, CsvRow> by_id;
    for (const CsvRow& row : rows) {
        EXPECT_EQ(row.size(), 10u);
        // Rows that are not ten cells wide fail and are skipped. row[1] is the id, and dropping
        // row[0] lines the value up with expected_row.
        if (row.size() != 10) continue;
        EXPECT_EQ(by_id.count(row[1]), 0u) << "company listed twice: " << row[1];
        by_id[row[1]] = CsvRow(row.begin() + 1, row.end());
    }
    return by_id;
}

std::map<std::string, long> summary(const std::string& out, const std::string& label) {
    std::map<std::string, long> figures;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 is a prefix test, so only lines that begin with "label: " are read.
        if (line.rfind(label + ": ", 0) != 0) continue;
        std::istringstream words(line.substr(label.size() + 2));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            // Words without '=' are ignored, and stol throws on a value that is not a number. A
            // figure repeated on a later matching line overwrites the earlier one.
            if (eq != std::string::npos) figures[word.substr(0, eq)] = std::stol(word.substr(eq + 1));
        }
    }
    return figures;
}

}  // namespace lanyi::testing_support

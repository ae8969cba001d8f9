#include "contacts/contact_job.h"

#include <algorithm>
#include <memory>

#include "contacts/extract_contacts.h"
#include "fetch/reply_headers.h"
#include "harvest/harvest_control.h"
#include "harvest/phase_stamp.h"
#include "harvest/status_texts.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

constexpr std::size_t kMaxLabelBytes = 63;

bool is_label_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The rows' ids (blank ones as empty) and keys as the list stood at one
// moment, by 1-based row number; entry 0 unused.
std::shared_ptr<CompanyIdTable> snapshot_rows(const ResultList& list) {
    auto table = std::make_shared<CompanyIdTable>(1);
    for (auto& [key, id] : list.column_with_keys(kColId))
        table->push_back({gbk_is_blank(id) ? GbkText() : std::move(id), key});
    return table;
}

void end_contact_collection(Harvest& harvest, const PhaseStamp& stamp) {
    if (!phase_ran_to_end(harvest, stamp)) return;
    harvest.window.set_timer_period(0);
    if (!stop_harvest(harvest)) return;
    harvest.report(harvest.outcome(Phase::Contacts, PhaseEnd::Completed));
}

}  // namespace

GbkText company_page_url(const SiteConfig& site, const GbkText& id) {
    static const GbkText scheme("http://");
    static const GbkText path("/shop/company.html");
    return gbk_concat(scheme, id, site.shop_suffix, path);
}

bool is_valid_company_id(const GbkText& id) {
    const std::string_view v = id.view();
    return !v.empty() && v.size() <= kMaxLabelBytes &&
           std::all_of(v.begin(), v.end(), [](char c) { return is_label_byte(static_cast<unsigned char>(c)); });
}

void start_contact_collection(Harvest& harvest) {
    ResultList& list = harvest.list();
    if (list.row_count() < 1) return;
    // Rows without an id (rejected earlier) go first, so the phase works on
    // the rows it can fetch and its total counts just those. That, and the
    // rows its required fields drop, leave no column by row index standing.
    harvest.set_export_columns(nullptr);
    list.compact();
    std::shared_ptr<const CompanyIdTable> table = snapshot_rows(list);
    const auto rows = static_cast<std::int32_t>(table->size() - 1);
    if (rows < 1) return;
    // What this phase takes on stays "not fetched" until its page answers.
    for (std::size_t i = 1; i < table->size(); ++i)
        if (list.get_cell((*table)[i].row, kColContact).empty()) list.set_fetch((*table)[i].row, RowFetch::Pending);

    Window& window = harvest.window;
    const PhaseStamp stamp = begin_phase(harvest, Phase::Contacts);
    window.set_button_enabled(Button::StartContacts, false);
    window.set_button_enabled(Button::StartCompanies, false);
    harvest.counters.processed.store(0);
    harvest.counters.valid.store(0);
    harvest.state.store(HarvestState::Running);
    harvest.counters.filtered.store(0);
    harvest.counters.failed_companies.store(0);
    harvest.counters.total.store(rows);
    window.set_status_part(StatusPart::Elapsed, starting_text());

    const std::int32_t workers = std::min(worker_count(harvest), rows);
    harvest.breaker.begin_phase(workers, harvest.clock.tick_ms());
    harvest.jobs.distribute([&harvest, table, stamp](std::int32_t a) { contact_job(harvest, *table, a, stamp); },
                            rows, workers,
                            [&harvest, stamp] { end_contact_collection(harvest, stamp); });
}

namespace {

// A company whose page gave nothing usable: its row keeps its id and name,
// blank contacts, and says why.
void mark_failed(Harvest& harvest, RowKey row, const std::string& failure) {
    harvest.list().set_fetch(row, RowFetch::Failed, failure);
    harvest.counters.failed_companies.fetch_add(1);
}

}  // namespace

void contact_job(Harvest& harvest, const CompanyIdTable& table, std::int32_t a, const PhaseStamp& stamp) {
    static const std::string bad_id = "the company id cannot be put into an address";
    if (a < 1 || static_cast<std::size_t>(a) >= table.size()) return;
    const CompanyIdEntry entry = table[static_cast<std::size_t>(a)];
    ResultList& list = harvest.list();
    // A filled row is skipped, and so is one that is gone: neither is counted.
    if (list.index_of(entry.row) < 0 || !list.get_cell(entry.row, kColContact).empty()) return;

    const HarvestRecordKeeping keeping = harvest.record_keeping();
    if (keeping.resume) {
        if (const std::optional<DoneCompany> done = keeping.resume->companies_done.take(entry.id.str())) {
            const DoneCompany& company = *done;
            if (company.failed) {
                mark_failed(harvest, entry.row, company.failure);
            } else {
                ContactResult result = company.result.unpack();
                if (company.as_found) accept_contacts(harvest, fields_from_columns(std::move(result.cells)), entry.row);
                else apply_contact_result(harvest, result, entry.row);
                list.set_fetch(entry.row, RowFetch::Fetched);
            }
            harvest.counters.processed.fetch_add(1);
            refresh_status(harvest);
            return;
        }
    }

    GbkText page;
    std::string failure = bad_id;
    bool tripped = false;
    if (is_valid_company_id(entry.id)) {
        FetchRequest request;
        request.url = company_page_url(harvest.site, entry.id);
        request.want_raw_headers = true;
        const std::uint32_t sent = harvest.clock.tick_ms();
        FetchResult result = fetch_page(harvest.fetcher, request);
        failure = fetch_failure(result);
        // Stopped and started again meanwhile: the newer phase counts alone.
        if (!phase_is_current(harvest, stamp)) return;
        // A fetch that ends after a Stop may have been cut short by it: the
        // row stays not fetched, uncounted and unrecorded, and a resumed
        // harvest fetches it again.
        if (!failure.empty() && harvest.state.load() != HarvestState::Running) return;
        tripped = harvest.breaker.note(result, sent, harvest.clock.tick_ms());
        page = bytes_to_gbk(std::move(result.body));
    }
    ContactFields fields = extract_fields(page);
    page = GbkText();
    std::array<GbkText, kContactCells> found = fields.columns();
    // An error page that still carries contact fields is kept like any page.
    const bool failed = !failure.empty() &&
                        std::all_of(found.begin(), found.end(), [](const GbkText& c) { return c.empty(); });
    if (failed) {
        mark_failed(harvest, entry.row, failure);
    } else {
        accept_contacts(harvest, std::move(fields), entry.row);
        list.set_fetch(entry.row, RowFetch::Fetched);
        failure.clear();
    }
    // Recorded as found, before this harvest's rules (a harvest going on from
    // the record applies its own), and only while the phase runs: a resumed
    // harvest fetches again what a Stop left.
    if (keeping.recorder && !entry.id.empty() && harvest.state.load() == HarvestState::Running)
        keeping.recorder->company_done(entry.id, found, GbkText(failure));
    harvest.counters.processed.fetch_add(1);
    refresh_status(harvest);
    if (tripped) stop_for_site_down(harvest, Phase::Contacts);
    item_timer_check(harvest);
}

void open_company_page(Harvest& harvest, int row) {
    if (row < 0) return;
    const GbkText id = harvest.list().get_cell(row, kColId);
    if (!is_valid_company_id(id)) return;
    harvest.window.open_url(company_page_url(harvest.site, id));
}

}  // namespace lanyi

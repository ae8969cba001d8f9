// The contact phase: a company page fetched for every listed row, its fields
// written into that row.
//
// start_contact_collection runs on the GUI thread (button) or on the worker
// that ended the company search; contact_job runs on the phase's workers;
// open_company_page on the GUI thread. Each job writes to the row it was
// given when the phase started (by RowKey), whatever compaction does to the
// indices meanwhile; a row deleted meanwhile receives nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "harvest/harvest.h"
#include "harvest/phase_stamp.h"
#include "text/gbk_text.h"

namespace lanyi {

// The company ids of the rows by 1-based row number, taken when the contact
// phase starts; entry 0 is unused. Each entry also names the row it came from,
// so a contact job writes to that row whatever compaction does meanwhile.
struct CompanyIdEntry {
    GbkText id;      // empty when the id column was blank
    RowKey row = 0;
};
using CompanyIdTable = std::vector<CompanyIdEntry>;

// "http://" + id + shop suffix + "/shop/company.html".
GbkText company_page_url(const SiteConfig& site, const GbkText& id);

// A company id is a host label: ASCII letters, digits and "-", 1 to 63 bytes.
// Any other id is never put into a URL: its row is handled as a failed fetch.
bool is_valid_company_id(const GbkText& id);

// Compacts the list, snapshots the rows' ids and keys into a CompanyIdTable,
// resets the counters, marks the harvest running and distributes the rows.
// An empty list: nothing else happens. The phase ends once every row was
// handled, skipped rows included: the harvest stops and reports the Completed
// outcome. A stopped or replaced phase has no such end.
void start_contact_collection(Harvest& harvest);

// The job for 1-based row number a of the table. A row whose contact is
// already filled is skipped and not counted. A company the harvest resumes
// from gets its recorded result without a fetch; any other goes to the
// harvest's recorder, with why its page failed when the fetch gave none or an
// HTTP error. A job whose phase was replaced by a newer one meanwhile writes
// and counts nothing.
void contact_job(Harvest& harvest, const CompanyIdTable& table, std::int32_t a, const PhaseStamp& stamp);

// Opens the company page of the row at that index in the browser; nothing
// when there is no such row (-1: none selected) or its id is not a valid
// company id.
void open_company_page(Harvest& harvest, int row);

}  // namespace lanyi

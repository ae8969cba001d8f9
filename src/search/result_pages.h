// The page workers of the company search and the end of that phase.
//
// result_page_job and harvest_company_blocks run on the phase's workers; the
// end of the phase runs once, on the worker that finishes the last page: it
// stops the harvest and reports the Completed outcome (whoever chains the
// phases starts the contact phase from there). A phase that was stopped, or
// replaced by a newer one, has no end-of-phase handling, even when its last
// page was already in hand at the Stop.
#pragma once

#include <cstdint>
#include <vector>

#include "harvest/harvest.h"
#include "harvest/phase_stamp.h"
#include "search/company_blocks.h"
#include "text/gbk_text.h"

namespace lanyi {

// Page p: the fragment between "发发在线" and "来澜驿做生意" of the first answer,
// followed by the whole second answer, goes to harvest_company_blocks; the
// fragment also goes to the clipboard. The page goes to the harvest's
// recorder, with why it failed when a fetch gave no page or an HTTP error. A
// page the harvest resumes from is skipped (see replay_done_pages).
// With `stamp`, a job whose search was replaced by a newer one meanwhile adds
// nothing.
void result_page_job(Harvest& harvest, std::int32_t page, const PhaseStamp* stamp = nullptr);

// Appends a row (number, id, name) for every kept company and moves the
// counters block by block, refreshing the status after each block. A company
// of the harvest's known ids, or one already listed, gets no row and counts
// as known or duplicate. Returns what the page added to the counters, and
// appends the companies that got a row to `listed` when given. The page is
// `head` + `tail`, walked without joining them (visit_company_blocks).
PageTally harvest_company_blocks(Harvest& harvest, GbkText head, GbkText tail,
                                  std::vector<ListedCompany>* listed = nullptr);

// Lists the companies of every page a resumed harvest already holds, in page
// order, and adds what those pages added to the counters. The companies
// move from the resume point into the list: once per resume point.
void replay_done_pages(Harvest& harvest, const ResumePoint& resume);

// Hands pages 1..pages to `workers` workers running result_page_job, with the
// end-of-phase handling of the run `stamp` on the last one.
void distribute_result_pages(Harvest& harvest, std::int32_t pages, std::int32_t workers,
                             const PhaseStamp& stamp);

}  // namespace lanyi

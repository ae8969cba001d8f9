// The harvest's idle/running control and its status display: the operations
// the phases call (refresh_status, stop_harvest, item_timer_check,
// worker_count) and the window events that are no phase of their own.
//
// All of them may be called from any thread at any time; they touch the
// harvest only through its atomics, its own locks and the Window interface.
// refresh_status writes the status bar while holding harvest.status_mutex, so
// a window's set_status_part must not wait for a thread that may itself be
// refreshing the status (the Qt window posts, the headless one stores).
#pragma once

#include <cstdint>

#include "harvest/harvest.h"

namespace lanyi {

// Rewrites the figure parts (Keyword through State) from the counters, state
// and search inputs. The elapsed part belongs to the elapsed timer and the
// phase starts.
void refresh_status(Harvest& harvest);

// Ends a harvest; safe to run several times and from several threads at once.
// In order: state idle, timer off, StopFlag set, status refreshed (and the
// elapsed part written once, when it was running), both start buttons
// enabled, list compacted. Everything runs synchronously on the
// calling thread (both the refresh and the compaction are short), so the
// caller's next step, such as the export at the end of the contact phase,
// sees the idle status and the compacted list. The state goes idle before the
// timer stops so that a worker's item_timer_check racing with this either
// sees the idle state or has its timer start undone here; the refresh comes
// after the state change so that the state part shows "状态:未开始". Items
// already in a handler finish; no new item starts. True when this call is the
// one that took a running harvest to idle.
bool stop_harvest(Harvest& harvest);

// Run by a phase whose fetch tripped the site breaker: stops the harvest
// and, when this call took it to idle, reports SiteDown (with the breaker's
// reason) and says "采集网站无法访问（REASON），已停止。N 家公司未采集，网站恢复后
// 可用“重新采集失败项”继续。", REASON as the window words it, N the companies
// left without their page: the rows not fetched (contacts), those the search
// had not reached yet (search).
void stop_for_site_down(Harvest& harvest, Phase phase);

// The message of stop_for_site_down; `reason` in GBK (ASCII alike).
GbkText site_down_text(const std::string& reason, std::int64_t not_fetched);

// Run by the phases once per item: starts the elapsed timer (period 10 ms)
// unless it already runs, then ends the harvest if it is idle, so a late item
// after a stop turns the timer off again.
void item_timer_check(Harvest& harvest);

// Window events.
void window_created(Harvest& harvest);  // idle
// The time-out := the integer part of the box's number (0 for a non-number:
// the fetch's default); a negative one or one above
// kLongestFetchTimeoutSeconds, which would leave the search waiting for ever,
// becomes that longest time-out.
void timeout_box_changed(Harvest& harvest, const GbkText& text);
// The threads setting := the box's number. Keeps the box between 1 and 50 by
// writing "1" or "50" into it (with a tolerance of 1e-7, so 1 and 50 stay);
// the write raises this event again.
void threads_box_changed(Harvest& harvest, const GbkText& text);
void elapsed_timer_tick(Harvest& harvest);  // the elapsed part := seconds since the start tick
void close_request(Harvest& harvest);       // sets the StopFlag; never refuses

// True when the list holds rows and has changed since it was last exported
// (or was never exported).
bool list_unexported(Harvest& harvest);
// The export wrote the list as it stood at `version` (ResultList::version()).
void mark_list_exported(Harvest& harvest, std::uint64_t version);

// The most worker threads a phase runs.
inline constexpr std::int32_t kMaxWorkers = 50;

// The worker count for a phase: the integer part of the threads setting,
// held to 1..50 even where the box's tolerance lets 0.99999999 or 50.0000001
// through.
std::int32_t worker_count(const Harvest& harvest);

}  // namespace lanyi

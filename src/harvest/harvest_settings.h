// What the user sets for a harvest: the search texts, the worker count, the
// time-out and the check boxes under the list.
//
// A front end writes it as the user changes a box (through HarvestEvents);
// the phases read it when they need a value, so a change made during a
// harvest takes effect at the next read. A new object holds the values of a
// new window. Thread-safe: the texts sit behind one mutex, everything else is
// an atomic; any thread may read or write at any time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "harvest/window.h"
#include "text/gbk_text.h"

namespace lanyi {

// The fields a row may be required to have ("不可空:"), in column order.
enum class ContactField { Contact, Mobile, Telephone, Fax, Email, QQ, Address };
inline constexpr int kContactFields = 7;

class HarvestSettings {
public:
    GbkText keyword() const;
    GbkText region() const;  // as typed, full-width colons included
    GbkText filter() const;
    void set_keyword(GbkText text);
    void set_region(GbkText text);
    void set_filter(GbkText text);

    // The folder the save dialog opens in (UTF-8): the last export's; empty
    // for the desktop.
    std::string export_folder() const;
    void set_export_folder(std::string folder);

    bool required(ContactField field) const;
    void set_required(ContactField field, bool on);

    // The threads box as a number; worker_count (harvest_control.h) holds it
    // to 1..50 when a phase starts.
    std::atomic<double> threads{10};
    // The fetch time-out of the search and the result pages, in seconds.
    std::atomic<std::int32_t> timeout_seconds{10};
    std::atomic<bool> confirm_contacts{false};  // "信息采集确认"
    std::atomic<bool> prompt_export{true};      // "提示导出"
    std::atomic<bool> swap_numbers{true};       // "号码识别交换"
    std::atomic<bool> strong_mobile{true};      // "手机强过滤"
    // The type the export writes: the one last chosen in the save dialog, or
    // the command line's.
    std::atomic<ExportFormat> export_format{ExportFormat::CsvGbk};

private:
    mutable std::mutex mutex_;
    GbkText keyword_, region_, filter_;
    std::string export_folder_;
    std::array<std::atomic<bool>, kContactFields> required_{};
};

}  // namespace lanyi

/*
 * Stores the user's settings. The three search texts and the export folder are copied in or out
 * under the single mutex_, so a phase reading a text while the user types gets either the old or
 * the new whole string. The required-field flags are an array of atomics indexed by ContactField's
 * position, from Contact at 0 to Address at 6.
 */
#include "harvest/harvest_settings.h"

#include <utility>

namespace lanyi {

GbkText HarvestSettings::keyword() const {
    std::lock_guard lock(mutex_);
    return keyword_;
}

GbkText HarvestSettings::region() const {
    std::lock_guard lock(mutex_);
    return region_;
}

GbkText HarvestSettings::filter() const {
    std::lock_guard lock(mutex_);
    return filter_;
}

std::string HarvestSettings::export_folder() const {
    std::lock_guard lock(mutex_);
    return export_folder_;
}

void HarvestSettings::set_export_folder(std::string folder) {
    std::lock_guard lock(mutex_);
    export_folder_ = std::move(folder);
}

void HarvestSettings::set_keyword(GbkText text) {
    std::lock_guard lock(mutex_);
    keyword_ = std::move(text);
}

void HarvestSettings::set_region(GbkText text) {
    std::lock_guard lock(mutex_);
    region_ = std::move(text);
}

void HarvestSettings::set_filter(GbkText text) {
    std::lock_guard lock(mutex_);
    filter_ = std::move(text);
}

bool HarvestSettings::required(ContactField field) const {
    return required_[static_cast<std::size_t>(field)].load();
}

// Each flag is its own atomic, so setting one never waits on the text mutex or on a reader of
// another flag.
void HarvestSettings::set_required(ContactField field, bool on) {
    required_[static_cast<std::size_t>(field)].store(on);
}

}  // namespace lanyi

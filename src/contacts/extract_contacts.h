// Contact page extraction and acceptance: the seven contact fields cut out of
// a company page, the number rules, and the decision between filling a row
// and clearing it.
//
// extract_fields and apply_number_rules are pure and callable from any
// thread. extract_contacts runs on the contact workers; it reads the
// harvest's settings at the moment of each test and writes the row by key, so
// a row that compaction deleted meanwhile receives nothing.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "harvest/harvest.h"
#include "harvest/harvest_settings.h"
#include "text/gbk_text.h"

namespace lanyi {

struct ContactFields {
    GbkText contact, mobile, telephone, fax, email, qq, address;

    // Columns 3-9 in column order.
    std::array<GbkText, 7> columns() const& {
        return {contact, mobile, telephone, fax, email, qq, address};
    }
    // The same, moved out: a field may be as long as its page.
    std::array<GbkText, 7> columns() && {
        return {std::move(contact), std::move(mobile), std::move(telephone), std::move(fax),
                std::move(email),   std::move(qq),     std::move(address)};
    }
};

// Every field by its primary markers, the fallback markers where the primary
// value is empty or too long; spaces removed from every value.
ContactFields extract_fields(const GbkText& page);

// The number swap (mobile starting "0" or telephone starting "1" exchanges
// the two) and then the strong mobile filter (a mobile survives only when it
// starts with "1" and holds at least 11 bytes).
void apply_number_rules(ContactFields& fields, bool swap, bool strong_mobile);

// The first required field, in the order contact, mobile, telephone, fax,
// e-mail, QQ, address, that is empty; nothing when the row passes. Each
// setting is read only when its turn comes.
std::optional<ContactField> missing_required_field(const ContactFields& fields,
                                                   const HarvestSettings& settings);

// Empties all ten columns of the row; false when the row is gone.
bool clear_row(ResultList& list, RowKey row);

// Fills columns 3-9 of the row (CR LF pairs removed) and counts it valid, or
// clears it and counts it filtered; returns which, with the cells written.
ContactResult extract_contacts(Harvest& harvest, const GbkText& page, RowKey row);
// The same from fields already cut out of a page (extract_fields): the
// number rules and the required fields of the harvest's settings decide.
ContactResult accept_contacts(Harvest& harvest, ContactFields fields, RowKey row);
// Fields in column order (ContactFields::columns) back as fields.
ContactFields fields_from_columns(std::array<GbkText, 7> columns);

// Writes a result as extract_contacts does, counting it the same way.
void apply_contact_result(Harvest& harvest, const ContactResult& result, RowKey row);

}  // namespace lanyi

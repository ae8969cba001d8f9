/*
 * Cuts the seven contact fields out of a GBK company page and decides what a row gets. Each field
 * is taken between a pair of markers, with a second pair used when the first result is empty or
 * over its limit. accept_contacts applies the number swap and the strong mobile filter using the
 * harvest's settings, then checks the required fields and strips CR LF from each kept value.
 * apply_contact_result then either writes the seven cells and counts the row valid, or empties the
 * row and counts it filtered.
 */
#include "contacts/extract_contacts.h"

#include <utility>
#include <vector>

#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

constexpr int kNumberLimit = 25;  // mobile, telephone, fax: longer means the primary cut ran on
constexpr int kQQLimit = 15;
// The strong mobile filter drops any mobile shorter than this.
constexpr int kMobileLength = 11;

// When field() drops the primary cut for the fallback markers. WhenEmpty ignores length, WhenLong
// ignores emptiness (an empty QQ stays empty), and WhenEmptyOrLong reacts to either.
enum class Fallback { WhenEmpty, WhenEmptyOrLong, WhenLong };

struct FieldMarkers {
    GbkText start, end, fallback_start, fallback_end;
    Fallback when;
    int limit = 0;
};

struct PageMarkers {
    FieldMarkers contact, mobile, telephone, fax, email, qq, address;
};

const PageMarkers& markers() {
    // Built once, on the first call, as a function-local static, and then shared by every worker.
    // The entries must follow the member order of PageMarkers.
    static const PageMarkers m{
        {gbk("><span title=\""), gbk("\""), gbk("联系人：</span>"), gbk("</li>"), Fallback::WhenEmpty},
        {gbk("手机："), gbk("\""), gbk("手机：</span>"), gbk("</li>"), Fallback::WhenEmptyOrLong,
         kNumberLimit},
        {gbk("电话："), gbk("\""), gbk("电话：</span>"), gbk("</li>"), Fallback::WhenEmptyOrLong,
         kNumberLimit},
        {gbk("传真："), gbk("\""), gbk("传真：</span>"), gbk("</li>"), Fallback::WhenEmptyOrLong,
         kNumberLimit},
        {gbk("邮件:</font>"), gbk("</li>"), gbk("电子邮箱：&nbsp;"), gbk("</li>"), Fallback::WhenEmpty},
        {gbk("&uin="), gbk("&"), gbk("&uin="), gbk("\""), Fallback::WhenLong, kQQLimit},
        {gbk(";&nbsp;址："), gbk("<"), gbk("地址：</span>"), gbk("</li>"), Fallback::WhenEmpty},
    };
    return m;
}

GbkText cut(const GbkText& page, const GbkText& start, const GbkText& end) {
    return gbk_remove_spaces(text_between(page, start, end));
}

GbkText field(const GbkText& page, const FieldMarkers& m) {
    GbkText value = cut(page, m.start, m.end);
    // Example: a primary mobile cut that ran on to 40 characters is over the limit of 25, so the
    // fallback markers decide the value.
    const bool too_long = m.limit > 0 && gbk_length(value) > m.limit;
    bool fall_back = false;
    switch (m.when) {
        case Fallback::WhenEmpty: fall_back = value.empty(); break;
        case Fallback::WhenEmptyOrLong: fall_back = value.empty() || too_long; break;
        case Fallback::WhenLong: fall_back = too_long; break;
    }
    // The fallback replaces the primary value even when it finds nothing.
    return fall_back ? cut(page, m.fallback_start, m.fallback_end) : value;
}

bool starts_with(const GbkText& text, char c) { return !text.empty() && text.view().front() == c; }

GbkText without_crlf(const GbkText& text) {
    static const GbkText crlf("\r\n");
    return gbk_replace(text, crlf);
}

}  // namespace

ContactFields extract_fields(const GbkText& page) {
    const PageMarkers& m = markers();
    ContactFields f;
    f.contact = field(page, m.contact);
    f.mobile = field(page, m.mobile);
    f.telephone = field(page, m.telephone);
    f.fax = field(page, m.fax);
    f.email = field(page, m.email);
    f.qq = field(page, m.qq);
    f.address = field(page, m.address);
    return f;
}

void apply_number_rules(ContactFields& f, bool swap, bool strong_mobile) {
    // Example: a mobile of "0755-1234" starts with 0, so it trades places with the telephone
    // before the strong filter looks at the mobile.
    if (swap && (starts_with(f.mobile, '0') || starts_with(f.telephone, '1')))
        std::swap(f.mobile, f.telephone);
    if (strong_mobile && (!starts_with(f.mobile, '1') || gbk_length(f.mobile) < kMobileLength))
        f.mobile = GbkText();
}

std::optional<ContactField> missing_required_field(const ContactFields& f, const HarvestSettings& settings) {
    const std::pair<ContactField, const GbkText*> tests[] = {
        {ContactField::Contact, &f.contact}, {ContactField::Mobile, &f.mobile},
        {ContactField::Telephone, &f.telephone}, {ContactField::Fax, &f.fax},
        {ContactField::Email, &f.email},     {ContactField::QQ, &f.qq},
        {ContactField::Address, &f.address},
    };
    for (const auto& [field, value] : tests)
        if (value->empty() && settings.required(field)) return field;
    return std::nullopt;
}

bool clear_row(ResultList& list, RowKey row) {
    // Writes kColumnCount empty cells from column 0 on, so the id and the name are emptied along
    // with the contacts.
    return list.set_cells(row, 0, std::vector<GbkText>(kColumnCount));
}

ContactResult extract_contacts(Harvest& harvest, const GbkText& page, RowKey row) {
    return accept_contacts(harvest, extract_fields(page), row);
}

ContactFields fields_from_columns(std::array<GbkText, 7> c) {
    return {std::move(c[0]), std::move(c[1]), std::move(c[2]), std::move(c[3]),
            std::move(c[4]), std::move(c[5]), std::move(c[6])};
}

ContactResult accept_contacts(Harvest& harvest, ContactFields f, RowKey row) {
    const HarvestSettings& settings = harvest.settings;
    const bool swap = settings.swap_numbers.load();
    const bool strong = settings.strong_mobile.load();
    apply_number_rules(f, swap, strong);

    ContactResult result;
    // Cells are filled only when the row passes; a filtered result keeps valid false and its cells
    // empty.
    if (!missing_required_field(f, settings)) {
        result.valid = true;
        std::array<GbkText, kContactCells> columns = std::move(f).columns();
        for (int i = 0; i < kContactCells; ++i) {
            result.cells[i] = without_crlf(columns[i]);
            // Each column is released as soon as its cleaned copy exists, because a runaway cut
            // can be as large as the page.
            columns[i] = GbkText();
        }
    }
    apply_contact_result(harvest, result, row);
    return result;
}

void apply_contact_result(Harvest& harvest, const ContactResult& result, RowKey row) {
    // An invalid result clears the whole row, not just its contact cells.
    if (!result.valid) {
        clear_row(harvest.list(), row);
        harvest.counters.filtered.fetch_add(1);
        return;
    }
    harvest.list().set_cells(row, kColContact, std::vector<GbkText>(result.cells.begin(), result.cells.end()));
    harvest.counters.valid.fetch_add(1);
}

}  // namespace lanyi

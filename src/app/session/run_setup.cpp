/*
 * Turns the command line into what a run starts from: the site's hosts, the search texts and check
 * boxes, and the thread and timeout boxes. It also removes an older output file. Text the command
 * line gives in UTF-8 is converted to GBK before it reaches the site config, the settings or the
 * window.
 */
#include "app/session/run_setup.h"

#include <cstdio>
#include <filesystem>

#include "platform/atomic_file.h"
#include "text/code_page.h"

namespace lanyi {

SiteConfig site_config(const CommandLine& cmd) {
    SiteConfig site;
    // Options not given keep SiteConfig's defaults.
    if (cmd.search_host) site.search_host = utf8_to_gbk(*cmd.search_host);
    if (cmd.shop_suffix) site.shop_suffix = utf8_to_gbk(*cmd.shop_suffix);
    return site;
}

void apply_search_settings(const CommandLine& cmd, const SearchInputs& inputs, HarvestSettings& settings) {
    settings.set_keyword(inputs.keyword);
    settings.set_region(inputs.region);
    settings.set_filter(inputs.filter);
    const RequiredFields& r = cmd.required;
    settings.set_required(ContactField::Contact, r.contact);
    settings.set_required(ContactField::Mobile, r.mobile);
    settings.set_required(ContactField::Telephone, r.telephone);
    settings.set_required(ContactField::Fax, r.fax);
    settings.set_required(ContactField::Email, r.email);
    settings.set_required(ContactField::QQ, r.qq);
    settings.set_required(ContactField::Address, r.address);
    // These two are fixed whatever the command line says: no question before contacts, and the
    // export question asked.
    settings.confirm_contacts.store(false);
    settings.prompt_export.store(true);
    settings.swap_numbers.store(cmd.swap_numbers);
    settings.strong_mobile.store(cmd.strong_mobile);
}

void remove_older_file(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = utf8_path(path);
    // symlink_status does not follow a link, so a link at the path stays. An error in the status
    // check also returns without removing anything.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return;
    // The message is printed only when the removal succeeded; a failed removal is silent.
    if (std::filesystem::remove(file, error))
        std::fprintf(stderr, "lanyi-harvester: removed the older %s: this run wrote no rows\n", path.c_str());
}

void apply_boxes(const CommandLine& cmd, Window& window) {
    // Written through the window so its edit events apply the usual clamps. Options not given
    // leave the boxes unchanged.
    if (cmd.threads) window.set_edit_text(EditBox::Threads, utf8_to_gbk(*cmd.threads));
    if (cmd.timeout) window.set_edit_text(EditBox::Timeout, utf8_to_gbk(*cmd.timeout));
}

}  // namespace lanyi

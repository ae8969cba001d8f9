/*
 * Turns each message dialog, from the `from`-th on, into one UTF-8 line, joining its CRLF breaks
 * with ": "; a message starting with the site-down prefix goes to stderr instead.
 */
#include "app/cli/headless_messages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

std::size_t print_messages(const HeadlessWindow& window, std::size_t from, std::ostream& out) {
    static const GbkText line_break("\r\n");
    static const GbkText joint(": ");
    static const std::string site_down_start = "采集网站无法访问（";
    const std::vector<HeadlessWindow::Dialog> dialogs = window.dialogs();
    for (std::size_t d = from; d < dialogs.size(); ++d) {
        const HeadlessWindow::Dialog& dialog = dialogs[d];
        if (dialog.kind != HeadlessWindow::DialogKind::Message) continue;
        const std::string text = gbk_to_utf8(gbk_replace(dialog.text, line_break, joint));
        if (text.starts_with(site_down_start)) std::fprintf(stderr, "lanyi-harvester: %s\n", text.c_str());
        else out << text << "\n";
    }
    // Dialogs of other kinds are skipped but still counted, so passing this back never reprints
    // anything.
    return dialogs.size();
}

}  // namespace lanyi

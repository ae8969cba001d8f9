/*
 * Builds the proposed export name, writes the list to disk through AtomicFile, and runs the
 * interactive export loop. export_csv reads the remembered format and folder from the settings and
 * offers the save dialog repeatedly until a write succeeds or the user cancels. On success it
 * records the list version read before the write, remembers the folder, shows the row count and
 * reports the outcome.
 */
#include "export/export_csv.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "export/csv.h"
#include "export/export_format.h"
#include "harvest/harvest_control.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

GbkText proposed_file_name(const SearchInputs& inputs, ExportFormat format) {
    static const GbkText dash("-");
    static const GbkText underscore("_");
    // Example: keyword "a/b", region "x", filter "y" becomes "a/b-x-y" and then "a_b-x-y" before
    // the extension is added.
    GbkText name = gbk_concat(inputs.keyword, dash, inputs.region, dash, inputs.filter);
    for (const char c : std::string_view("\\/:*?\"<>|"))
        name = gbk_replace(name, GbkText(std::string(1, c)), underscore);
    return gbk_concat(name, GbkText(std::string(export_format_info(format).extension)));
}

OutputStatus write_csv_file(const ResultList& list, const std::string& path, ExportFormat format,
                            const AddedColumns* added) {
    // Refused before a byte is written: the sheet cannot hold the list.
    if (!export_holds_rows(format, static_cast<std::size_t>(list.row_count())))
        return OutputStatus{OutputProblem::SheetFull, 0};
    const OutputTarget target = check_output_path(path);
    if (!target.status.ok()) return target.status;
    AtomicFile file(target);
    // The chain stops at the first failure: writing stops at the first piece that fails, and
    // commit runs only after every piece is written. An uncommitted file is discarded by
    // AtomicFile's destructor.
    const bool written = file.ok() &&
                         write_export(
                             list, format, [&file](std::string_view piece) { return file.write(piece); }, added) &&
                         file.commit();
    return written ? OutputStatus{} : output_status_from_errno(file.error());
}

namespace {

const GbkText& export_caption() {
    static const GbkText caption = gbk("导出");
    return caption;
}

}  // namespace

void say_exported(Window& window, int rows, const std::string& path, int not_fetched) {
    static const GbkText exported = gbk("已导出 ");
    static const GbkText rows_to = gbk(" 条到 ");
    static const GbkText of_which = gbk(" 条（其中 ");
    static const GbkText not_fetched_to = gbk(" 条未能采集联系方式）到 ");
    const GbkText text = not_fetched > 0 ? gbk_concat(exported, int_to_gbk(rows), of_which, int_to_gbk(not_fetched),
                                                      not_fetched_to, utf8_to_gbk(path))
                                         : gbk_concat(exported, int_to_gbk(rows), rows_to, utf8_to_gbk(path));
    window.show_message(text, export_caption());
}

PhaseOutcome export_csv(Harvest& harvest) {
    static const GbkText not_saved = gbk("文件没有保存:");
    ResultList& list = harvest.list();
    PhaseOutcome outcome = harvest.outcome(Phase::Export, PhaseEnd::NotExported);
    // An empty list is reported as NotExported without opening a dialog.
    if (outcome.rows < 1) {
        harvest.report(outcome);
        return outcome;
    }
    std::atomic<ExportFormat>& chosen = harvest.settings.export_format;
    ExportFormat format = chosen.load();
    const GbkText name = proposed_file_name(harvest.inputs(), format);
    // The folder of the last export while it is there, else the desktop.
    std::string folder = harvest.settings.export_folder();
    std::error_code ignored;
    // The remembered folder is also dropped when it no longer exists as a directory.
    if (folder.empty() || !std::filesystem::is_directory(utf8_path(folder), ignored)) folder = desktop_folder();
    // Until a file is written or the user cancels: a failed write loses
    // nothing, the user may choose another place.
    while (const auto path = harvest.window.choose_save_path(name, folder, format)) {
        // The format is stored before the write, so it stays chosen even if this write fails.
        chosen.store(format);
        // Read before the write: a change made while it runs leaves the list
        // unexported.
        const std::uint64_t version = list.version();
        const int rows = list.row_count();
        const int not_fetched = list.fetch_tally().not_fetched();
        // A null export_columns() pointer means no added columns.
        const OutputStatus status = write_csv_file(list, *path, format, harvest.export_columns().get());
        outcome.path = *path;
        if (status.ok()) {
            mark_list_exported(harvest, version);
            const std::u8string folder_written = utf8_path(*path).parent_path().u8string();
            // The u8string bytes are copied as they are, so the stored folder stays UTF-8.
            harvest.settings.set_export_folder(std::string(folder_written.begin(), folder_written.end()));
            outcome.end = PhaseEnd::Exported;
            outcome.rows = rows;
            // Clears the reason left by an earlier failed attempt in this loop.
            outcome.reason.clear();
            say_exported(harvest.window, rows, *path, not_fetched);
            break;
        }
        // Not breaking here lets the dialog open again; if the user then cancels, the outcome
        // keeps this path and reason.
        outcome.end = PhaseEnd::ExportFailed;
        outcome.reason = output_problem_message(status);
        harvest.window.show_message(gbk_concat(not_saved, output_problem_text(status)), export_caption());
    }
    harvest.report(outcome);
    return outcome;
}

}  // namespace lanyi

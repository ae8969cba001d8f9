#include "export/export_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include "export/csv.h"
#include "export/export_format.h"
#include "harvest/harvest_control.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

constexpr int kTempNameAttempts = 16;

std::string temp_name_beside(const std::string& path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string name = path + ".tmp-";
    for (int i = 0; i < 4; ++i) {
        const unsigned bits = random();
        for (int k = 0; k < 4; ++k) name += hex[(bits >> (4 * k)) & 0xF];
    }
    return name;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

GbkText proposed_file_name(const SearchInputs& inputs, ExportFormat format) {
    static const GbkText dash("-");
    static const GbkText underscore("_");
    GbkText name = gbk_concat(inputs.keyword, dash, inputs.region, dash, inputs.filter);
    for (const char c : std::string_view("\\/:*?\"<>|"))
        name = gbk_replace(name, GbkText(std::string(1, c)), underscore);
    return gbk_concat(name, GbkText(std::string(export_format_info(format).extension)));
}

OutputStatus write_csv_file(const ResultList& list, const std::string& path, ExportFormat format) {
    const OutputTarget target = check_output_path(path);
    if (!target.status.ok()) return target.status;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp = temp_name_beside(target.path);
        // 0666 before the umask: a new file gets the mode any new file would get.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return output_status_from_errno(errno);
    }
    if (fd < 0) return output_status_from_errno(EEXIST);
    int error = 0;  // the first failure's
    const auto step = [&error](bool ok) {
        if (!ok && error == 0) error = errno != 0 ? errno : EIO;
        return ok;
    };
    // Only root may hand the file back to its owner; for anyone else the new
    // file stays theirs, which is no reason to fail.
    if (target.owner) (void)!::fchown(fd, *target.owner, *target.group);
    bool written = step(!target.mode || ::fchmod(fd, *target.mode) == 0) &&
                   step(write_export(list, format, [fd](std::string_view piece) { return write_all(fd, piece); })) &&
                   step(::fsync(fd) == 0);
    written = step(::close(fd) == 0) && written;
    written = written && step(std::rename(temp.c_str(), target.path.c_str()) == 0);
    if (!written) {
        ::unlink(temp.c_str());
        return output_status_from_errno(error);
    }
    return {};
}

PhaseOutcome export_csv(Harvest& harvest) {
    static const GbkText not_saved = gbk("文件没有保存:");
    static const GbkText caption = gbk("导出");
    static const GbkText exported = gbk("已导出 ");
    static const GbkText rows_to = gbk(" 条到 ");
    ResultList& list = harvest.list();
    PhaseOutcome outcome = harvest.outcome(Phase::Export, PhaseEnd::NotExported);
    if (outcome.rows < 1) {
        harvest.report(outcome);
        return outcome;
    }
    std::atomic<ExportFormat>& chosen = harvest.settings.export_format;
    ExportFormat format = chosen.load();
    const GbkText name = proposed_file_name(harvest.inputs(), format);
    const std::string folder = desktop_folder();
    // Until a file is written or the user cancels: a failed write loses
    // nothing, the user may choose another place.
    while (const auto path = harvest.window.choose_save_path(name, folder, format)) {
        chosen.store(format);
        // Read before the write: a change made while it runs leaves the list
        // unexported.
        const std::uint64_t version = list.version();
        const int rows = list.row_count();
        const OutputStatus status = write_csv_file(list, *path, format);
        outcome.path = *path;
        if (status.ok()) {
            mark_list_exported(harvest, version);
            outcome.end = PhaseEnd::Exported;
            outcome.rows = rows;
            outcome.reason.clear();
            harvest.window.show_message(gbk_concat(exported, int_to_gbk(rows), rows_to, utf8_to_gbk(*path)),
                                        caption);
            break;
        }
        outcome.end = PhaseEnd::ExportFailed;
        outcome.reason = output_problem_message(status);
        harvest.window.show_message(gbk_concat(not_saved, output_problem_text(status)), caption);
    }
    harvest.report(outcome);
    return outcome;
}

}  // namespace lanyi

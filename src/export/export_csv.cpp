#include "export/export_csv.h"

#include "export/atomic_file.h"
#include "export/csv.h"
#include "text/text_ops.h"

namespace lanyi {

GbkText proposed_file_name(const SearchInputs& inputs) {
    static const GbkText dash("-");
    static const GbkText extension(".csv");
    return gbk_concat(inputs.keyword, dash, inputs.region, dash, inputs.filter, extension);
}

bool write_csv_file(const ResultList& list, const std::string& path) {
    AtomicFile file(path);
    if (!file.ok()) return false;
    return write_csv_text(list, [&file](std::string_view piece) { return file.write(piece); }) && file.commit();
}

bool export_csv(Harvest& harvest) {
    ResultList& list = harvest.list();
    if (list.row_count() < 1) return false;
    const auto path = harvest.window.choose_save_path(proposed_file_name(harvest.inputs()),
                                                      desktop_folder());
    if (!path) return false;
    // A failed write is not reported to the user; the caller learns it here.
    return write_csv_file(list, *path);
}

}  // namespace lanyi

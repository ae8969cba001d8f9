// The CSV export: the proposed file name, the desktop folder, the file write
// and the export flow behind the "导出" button and the end of the contact
// phase.
//
// export_csv may run on the GUI thread or on the worker that ended the
// contact phase; the window's save dialog is reached through the Window
// interface.
#pragma once

#include <string>

#include "export/added_columns.h"
#include "export/output_problem.h"
#include "harvest/harvest.h"
#include "text/gbk_text.h"

namespace lanyi {

// keyword + "-" + region + "-" + filter word + the type's extension, with
// each character a Windows file name cannot hold (\ / : * ? " < > |) made "_".
GbkText proposed_file_name(const SearchInputs& inputs, ExportFormat format = ExportFormat::CsvGbk);

// Writes the list as a file of the given type (export_format.h; by default
// its CSV text as GBK bytes without a byte-order mark), to a path
// check_output_path accepts (a link's target for a symbolic link), a UTF-8
// path. The file is replaced whole or left as it was (AtomicFile); on Linux
// a replaced file keeps its permission bits and, where the system allows
// it, its owner. Says why when nothing was written.
OutputStatus write_csv_file(const ResultList& list, const std::string& path,
                            ExportFormat format = ExportFormat::CsvGbk, const AddedColumns* added = nullptr);

// Shows "已导出 N 条到 PATH", what a written export says; with K rows whose
// contacts were not fetched (failed, or never reached), "已导出 N 条（其中 K
// 条未能采集联系方式）到 PATH".
void say_exported(Window& window, int rows, const std::string& path, int not_fetched = 0);

// The export: nothing when the list is empty or the dialog is cancelled
// (NotExported); otherwise writes the file the user chose, of the type chosen
// in the dialog (which becomes the export type of the settings), says
// "已导出 N 条到 PATH" and marks the list as exported (list_unexported,
// harvest_control.h): Exported. When the write fails it shows the reason and
// offers the dialog again, until a file is written or the user cancels:
// ExportFailed, with the last reason, when none was. Reports the outcome and
// returns it.
PhaseOutcome export_csv(Harvest& harvest);

}  // namespace lanyi

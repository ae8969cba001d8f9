/*
 * Turns an OutputStatus into words for the user: GBK Chinese for the window and English for the
 * command line. Each named problem has a fixed text. NoPermission splits off a read-only file
 * system by its errno, and Failed falls through to a text chosen by status.error.
 */
#include "export/output_problem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/text_ops.h"

namespace lanyi {

GbkText output_problem_text(const OutputStatus& status) {
    switch (status.problem) {
        case OutputProblem::None: return GbkText();
        case OutputProblem::MissingFolder: return gbk("文件夹不存在");
        case OutputProblem::IsFolder: return gbk("这是一个文件夹,不是文件");
        case OutputProblem::NotRegularFile: return gbk("这不是普通文件(设备、管道或套接字)");
        case OutputProblem::BrokenLink: return gbk("链接指向的文件不存在");
        case OutputProblem::ReadOnly: return gbk("文件是只读的");
        case OutputProblem::SheetFull: return gbk("行数超过 Excel 工作表的上限(1048575 行),请导出为 CSV");
        case OutputProblem::NoPermission:
            // EROFS makes a refused write read as a read-only file system, in both texts.
            return status.error == EROFS ? gbk("文件系统是只读的") : gbk("没有写入权限");
        case OutputProblem::Failed: break;
    }
    switch (status.error) {
#ifdef EDQUOT
        // EDQUOT is not defined on every platform; where it is, a full quota shares ENOSPC's text.
        case EDQUOT:
#endif
        case ENOSPC: return gbk("磁盘空间不足");
        case ENAMETOOLONG: return gbk("文件名太长");
        case ELOOP: return gbk("链接层数太多");
        case EIO: return gbk("读写设备出错");
        // Any other code is shown by its number.
        default: return gbk_concat(gbk("写入失败,错误码 "), int_to_gbk(status.error));
    }
}

std::string output_problem_message(const OutputStatus& status) {
    switch (status.problem) {
        case OutputProblem::None: return {};
        case OutputProblem::MissingFolder: return "the folder does not exist";
        case OutputProblem::IsFolder: return "it is a folder, not a file";
        case OutputProblem::NotRegularFile: return "it is not a regular file (a device, pipe or socket)";
        case OutputProblem::BrokenLink: return "it is a symbolic link to nothing";
        case OutputProblem::ReadOnly: return "the file is read-only";
        case OutputProblem::SheetFull:
            return "the list has more rows than an xlsx sheet holds (1,048,575); write it as CSV "
                   "(--format csv-gbk or csv-utf8, a .csv name)";
        case OutputProblem::NoPermission:
            return status.error == EROFS ? "the file system is read-only" : "no permission to write there";
        case OutputProblem::Failed: break;
    }
    // Failed ends in the C library's own description of the errno.
    return std::strerror(status.error);
}

}  // namespace lanyi

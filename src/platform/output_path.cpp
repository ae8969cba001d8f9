/*
 * Maps an errno met while writing onto an OutputProblem and keeps the errno with it; EROFS counts
 * as no permission and any unlisted value as Failed.
 */
#include "platform/output_path.h"

#include <cerrno>

namespace lanyi {

OutputStatus output_status_from_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return {OutputProblem::MissingFolder, error};
        case EISDIR:
            return {OutputProblem::IsFolder, error};
        case EACCES:
        case EPERM:
        case EROFS:
            return {OutputProblem::NoPermission, error};
        default:
            return {OutputProblem::Failed, error};
    }
}

}  // namespace lanyi

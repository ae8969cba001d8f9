/*
 * Turns each InputProblem into the phrase that follows a file name in a command-line message;
 * Failed, and any value outside the enum, fall through to the general phrase.
 */
#include "platform/input_file.h"

namespace lanyi {

std::string input_problem_message(InputProblem problem) {
    switch (problem) {
        case InputProblem::None: return "can be read";
        case InputProblem::Missing: return "does not exist";
        case InputProblem::IsFolder: return "is a folder, not a file";
        case InputProblem::NotRegularFile: return "is not a regular file (a device, pipe or socket)";
        case InputProblem::NoPermission: return "cannot be read: permission denied";
        case InputProblem::Failed: break;
    }
    return "cannot be read";
}

}  // namespace lanyi

// The window's own questions and notes, worded once for both toolkits. Each
// question says what "是" does. The phases' messages (the export, the
// journal, the site down) are their own.
#pragma once

#include <string>
#include <string_view>

#include "text/gbk_text.h"

namespace lanyi {

// What is about to happen to a list holding rows never exported (or changed
// since): the question asked first.
enum class Question {
    Close,          // the window closes
    NewSearch,      // "开始采集公司" clears the list
    ClearAll,       // "清空全部"
    ClearContacts,  // "清空信息"
    RetryFailed,    // "重新采集失败项" replaces the list
    Batch,          // the batch dialog's "开始" clears the list
};
inline constexpr Question kQuestions[] = {Question::Close,         Question::NewSearch,   Question::ClearAll,
                                          Question::ClearContacts, Question::RetryFailed, Question::Batch};

struct QuestionWords {
    std::string_view text;  // UTF-8
    std::string_view caption;
};
const QuestionWords& question_words(Question question);
// The same in GBK, for the question box.
GbkText question_text(Question question);
GbkText question_caption(Question question);

// The save dialog's name was given the chosen type's extension, and a file
// of that name is there already: replace it?
GbkText replace_question(const std::string& path);
GbkText replace_caption();

// The batch dialog refuses its searches: `why` as the command line words
// it ("line N: ...").
std::string batch_refused_text(std::string_view why);
// The batch dialog while a harvest runs.
std::string_view batch_busy_text();
// The window's title while search `task` (1-based) of `count` runs, and
// when none does (task 0).
GbkText batch_title(int task, int count);

// A contact cell's tip over a company whose contacts were not fetched:
// failed (with why, in Chinese; `reason` is the fetch's English) or not
// reached.
std::string not_fetched_tip(bool failed, std::string_view reason);

}  // namespace lanyi

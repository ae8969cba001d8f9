/*
 * Words the window's questions and notes in UTF-8 and converts them to GBK for the question box.
 * Captions come from the form tables, so renaming a button also renames its question's caption.
 */
#include "presenter/window_texts.h"

#include "fetch/failure_words.h"
#include "presenter/form.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

const QuestionWords& question_words(Question question) {
    // Captioned with what was clicked.
    static const QuestionWords words[] = {
        {"列表中有未导出的结果，关闭窗口后将丢失。\r\n是否关闭窗口？", "关闭"},
        {"列表中有未导出的结果，开始新的采集将清空列表。\r\n是否清空列表并开始采集？",
         button_form(Button::StartCompanies).caption},
        {"列表中有未导出的结果，清空后无法恢复。\r\n是否清空全部结果？", button_form(Button::ClearAll).caption},
        {"列表中有未导出的结果，清空信息后联系方式无法恢复。\r\n是否清空采集到的信息？",
         button_form(Button::ClearContacts).caption},
        {"列表中有未导出的结果，重新采集失败项将替换当前列表。\r\n是否替换列表并重新采集？",
         kListMenu[static_cast<std::size_t>(ListMenuItem::RetryFailed)].caption},
        {"列表中有未导出的结果，开始批量采集将清空列表。\r\n是否清空列表并开始批量采集？", kBatchDialog.caption},
    };
    return words[static_cast<int>(question)];
}

GbkText question_text(Question question) { return utf8_to_gbk(std::string(question_words(question).text)); }

GbkText question_caption(Question question) { return utf8_to_gbk(std::string(question_words(question).caption)); }

GbkText replace_question(const std::string& path) {
    // The path is converted on its own and then joined to the GBK text, which uses \r\n for the
    // question box's line break.
    return gbk_concat(utf8_to_gbk(path), gbk(" 已存在。\r\n是否替换它？"));
}

GbkText replace_caption() { return utf8_to_gbk(kSaveDialogTitle); }

std::string batch_refused_text(std::string_view why) {
    return "批量采集的搜索有误，没有开始：\r\n" + std::string(why);
}

std::string_view batch_busy_text() { return "正在采集，请先停止，再开始批量采集。"; }

GbkText batch_title(int task, int count) {
    std::string title(kWindowCaption);
    // Task 0 leaves the plain caption; task 2 of 5 adds "  任务 2/5".
    if (task > 0) title += "  任务 " + std::to_string(task) + "/" + std::to_string(count);
    return utf8_to_gbk(title);
}

std::string not_fetched_tip(bool failed, std::string_view reason) {
    // The English reason is put into Chinese only for a failed fetch; a company never reached gets
    // the fixed note.
    return failed ? "未能采集联系方式：" + fetch_failure_in_chinese(reason) : std::string("未采集联系方式");
}

}  // namespace lanyi
